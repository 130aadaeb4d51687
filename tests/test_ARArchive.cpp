#include "archive/ARArchive.h"
#include "archive/ZipViewer.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/Text.h"
#include "support/ArchiveFixture.h"
#include "support/ChildProcess.h"
#include "support/MemoryStream.h"
#include "support/SystemCallFault.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <grp.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <variant>

namespace {

std::shared_ptr<TStringList> Patterns(const std::vector<std::string>& lines) {
  auto list = std::make_shared<TStringList>();
  for (const std::string& line : lines) list->Add(line);
  return list;
}

std::shared_ptr<TMemoryStream> Package(const std::vector<FixtureEntry>& files) {
  auto package = std::make_shared<TMemoryStream>();
  for (const FixtureEntry& file : files)
    EXPECT_TRUE(ARArchive::AddToZip(package, MemoryStreamOf(file.data), file.name));
  return package;
}

const std::vector<FixtureEntry> kCar = {
    {"Tune/Vehicle/Car.VehCarSim", "mass=1200\r\npower=300\r\n" + std::string(200, ' ')},
    {"geometry/car.pkg", std::string(3000, 'g'), false},
    {"texture/car_01.tex", std::string(9000, 't')},
    {"texture/car_dmg.tex", std::string(500, 'd')},
    {"tune/car.info", "description=Car\r\n", false},
};

std::map<std::string, std::string> LowerCaseCar() {
  std::map<std::string, std::string> entries;
  for (const FixtureEntry& entry : kCar) entries[LowerCase(entry.name)] = entry.data;
  return entries;
}

TEST(ARArchiveOpen, RefusesMissingFilesAndDave) {
  TempDir dir;
  WriteArchive(dir.File("car.ar"), kCar);
  WriteWholeFile(dir.File("dave.ar"), "DAVE" + MakeZipImage(kCar));
  ARArchive archive;
  ASSERT_TRUE(archive.Open(dir.File("car.ar")));
  EXPECT_EQ(archive.Zip->FileDirectories.size(), kCar.size());
  for (const std::string& name : {dir.File("dave.ar"), dir.File("missing.ar")}) {
    EXPECT_FALSE(archive.Open(name));
    EXPECT_TRUE(archive.Zip->FileDirectories.empty());
    EXPECT_EQ(archive.FileName, dir.File("car.ar"));
  }
}

TEST(ARArchiveExtract, FindsEntriesWithoutRegardToCase) {
  TempDir dir;
  WriteArchive(dir.File("car.ar"), kCar);
  ARArchive archive;
  ASSERT_TRUE(archive.Open(dir.File("car.ar")));
  EXPECT_EQ(BytesOf(*archive.ExtractFile("tune/vehicle/Car.VehCarSim")), kCar[0].data);
  EXPECT_EQ(BytesOf(*archive.ExtractFile("geometry/car.pkg")), kCar[1].data);
  const auto absent = archive.ExtractFile("tune/absent.txt");
  EXPECT_EQ(absent->Size(), 0);
  EXPECT_EQ(absent->Position(), 0);

  const auto textures = archive.ExtractEntries(Patterns({"texture/*"}));
  EXPECT_EQ(textures->Position(), 0);
  EXPECT_EQ(BytesOf(*ARArchive::ExtractFromZip(textures, "texture/car_dmg.tex")), kCar[3].data);
  EXPECT_EQ(ARArchive::ExtractFromZip(textures, "tune/car.info")->Size(), 0);
  EXPECT_EQ(ARArchive::ExtractFromZip(nullptr, "tune/car.info")->Size(), 0);
  EXPECT_EQ(ARArchive::ExtractFromZip(MemoryStreamOf("not a zip"), "x")->Size(), 0);
}

// The textures of a car are extracted as one image; an encrypted one among
// them gives an empty stream, and every other still gives its bytes.
TEST(ARArchiveExtract, AnEncryptedEntrySpoilsOnlyItself) {
  const std::vector<FixtureEntry> textures = {
      {"jpg/car_01.jpg", std::string(400, 'j'), false},
      {.name = "texture/car_01.tex", .data = std::string(600, 'l'), .encrypted = true},
      {"texture/car_02.tex", std::string(600, 't')},
  };
  TempDir dir;
  WriteArchive(dir.File("car.ar"), textures);
  ARArchive archive;
  ASSERT_TRUE(archive.Open(dir.File("car.ar")));
  const auto image = archive.ExtractEntries(Patterns({"texture/*", "jpg/*"}));
  for (const FixtureEntry& texture : textures)
    EXPECT_EQ(BytesOf(*ARArchive::ExtractFromZip(image, texture.name)), texture.encrypted ? "" : texture.data)
        << texture.name;
}

TEST(ARArchiveAddToZip, AddingANameAgainReplacesTheEntry) {
  const auto package = Package({{"tune/a.txt", "first"}, {"tune/b.txt", "b"}, {"TUNE/A.TXT", "second"}});
  EXPECT_EQ(ReadImageEntries(BytesOf(*package)).size(), 2u);
  EXPECT_EQ(BytesOf(*ARArchive::ExtractFromZip(package, "tune/a.txt")), "second");
}

TEST(ARArchiveAddToZip, StoresSmallFilesAndDeflatesLargerOnes) {
  TempDir dir;
  const auto package = Package({{"tune/small.txt", std::string(128, 's')}, {"tune/large.txt", std::string(129, 'l')}});
  EXPECT_FALSE(ARArchive::AddToZip(nullptr, MemoryStreamOf("x"), "x"));
  EXPECT_FALSE(ARArchive::AddToZip(package, nullptr, "x"));
  package->SaveToFile(dir.File("package.zip"));
  EXPECT_TRUE(UnzipTestPasses(dir.File("package.zip")));
  const auto raw = ReadCompressedEntries(dir.File("package.zip"));
  EXPECT_EQ(raw.at("tune/small.txt"), std::string(128, 's'));
  EXPECT_LT(raw.at("tune/large.txt").size(), 129u);
  EXPECT_EQ(ReadArchiveEntries(dir.File("package.zip")).at("tune/large.txt"), std::string(129, 'l'));
}

TEST(ARArchiveRewrite, MergeReplacesOneEntryAndKeepsTheOthersRaw) {
  TempDir dir;
  const std::string path = dir.File("car.ar");
  WriteArchive(path, kCar);
  WriteWholeFile(path + ".temp.tmp", "leftover");
  const auto before = ReadCompressedEntries(path);
  ARArchive archive;
  ASSERT_TRUE(archive.Open(path));
  const std::string changed = "mass=1000\r\npower=350\r\n" + std::string(200, ' ');
  ASSERT_TRUE(archive.AddFiles(Package({{"tune/vehicle/car.vehcarsim", changed}, {"tune/new.txt", "n"}})));

  EXPECT_FALSE(FileExists(path + ".temp.tmp"));
  EXPECT_TRUE(UnzipTestPasses(path));
  auto expected = LowerCaseCar();
  expected["tune/vehicle/car.vehcarsim"] = changed;
  expected["tune/new.txt"] = "n";
  EXPECT_EQ(ReadArchiveEntries(path), expected);
  std::vector<std::string> names;
  for (const auto& [name, data] : expected) names.push_back(name);
  EXPECT_EQ(ReadEntryNames(path), names);
  const auto after = ReadCompressedEntries(path);
  for (const FixtureEntry& entry : kCar) {
    if (entry.name == kCar[0].name) continue;
    EXPECT_EQ(after.at(entry.name), before.at(entry.name)) << entry.name;
  }
  EXPECT_EQ(archive.Zip->FileDirectories.size(), names.size());
}

// Rewrites with nothing to delete or merge (no package) keep every entry.
TEST(ARArchiveRewrite, DeleteRemovesMatchingEntries) {
  TempDir dir;
  const std::string path = dir.File("car.ar");
  WriteArchive(path, kCar);
  ARArchive archive;
  ASSERT_TRUE(archive.Open(path));
  ASSERT_TRUE(archive.DeleteFiles(Patterns({})));
  EXPECT_EQ(ReadArchiveEntries(path), LowerCaseCar());
  ASSERT_TRUE(archive.DeleteFiles(nullptr));
  EXPECT_EQ(ReadArchiveEntries(path), LowerCaseCar());
  ASSERT_TRUE(archive.AddFiles(nullptr));
  EXPECT_TRUE(UnzipTestPasses(path));
  EXPECT_EQ(ReadArchiveEntries(path), LowerCaseCar());
  ASSERT_TRUE(archive.DeleteFiles(Patterns({"texture*_dmg*", "GEOMETRY/*"})));
  EXPECT_TRUE(UnzipTestPasses(path));
  auto expected = LowerCaseCar();
  expected.erase("texture/car_dmg.tex");
  expected.erase("geometry/car.pkg");
  EXPECT_EQ(ReadArchiveEntries(path), expected);
  EXPECT_FALSE(FileExists(path + ".temp.tmp"));
}

// Archives made by Info-ZIP, with and without extra fields and streamed with
// data descriptors (the local CRC 0), and by other tools that add extra
// fields and comments, one of them holding an end record's signature.
TEST(ARArchiveInterop, ArchivesOfOtherToolsOpenExtractAndRewriteWhole) {
  const struct {
    const char* what;
    std::variant<InfoZip, ZipImageOptions> how;
  } makers[] = {
      {"zip -X", InfoZip::kNoExtraFields},
      {"zip", InfoZip::kPlain},
      {"zip to a pipe", InfoZip::kStreamed},
      {"extra fields", ZipImageOptions{.extraFields = true}},
      {"comments", ZipImageOptions{.comments = true}},
      {"a signature in the comment",
       ZipImageOptions{.comments = true,
                       .archiveComment = "PK\x05\x06 is where the end record begins, and this comment is not one"}},
  };
  for (const auto& maker : makers) {
    TempDir dir;
    const std::string path = dir.File("car.ar");
    if (const auto* style = std::get_if<InfoZip>(&maker.how))
      WriteInfoZipArchive(path, kCar, *style);
    else
      WriteArchive(path, kCar, std::get<ZipImageOptions>(maker.how));
    ARArchive archive;
    ASSERT_TRUE(archive.Open(path));
    ASSERT_EQ(archive.Zip->FileDirectories.size(), kCar.size()) << maker.what;
    for (const FixtureEntry& entry : kCar)
      EXPECT_EQ(BytesOf(*archive.ExtractFile(entry.name)), entry.data) << maker.what;

    ASSERT_TRUE(archive.AddFiles(Package({{"tune/car.info", "description=New\r\n"}}))) << maker.what;
    EXPECT_TRUE(UnzipTestPasses(path)) << maker.what;
    auto expected = LowerCaseCar();
    expected["tune/car.info"] = "description=New\r\n";
    EXPECT_EQ(ReadArchiveEntries(path), expected) << maker.what;

    ASSERT_TRUE(archive.DeleteFiles(Patterns({"tune/car.info"}))) << maker.what;
    EXPECT_TRUE(UnzipTestPasses(path)) << maker.what;
    expected.erase("tune/car.info");
    EXPECT_EQ(ReadArchiveEntries(path), expected) << maker.what;
  }
}

// The two rewrites, each with a small change, and the entries of kCar after it.
struct Rewrite {
  const char* name;
  std::function<bool(ARArchive&)> run;
  std::map<std::string, std::string> carAfter;
};
const Rewrite kRewrites[] = {
    {"merge", [](ARArchive& a) { return a.AddFiles(Package({{"tune/car.info", "description=New\r\n"}})); },
     [] {
       auto car = LowerCaseCar();
       car["tune/car.info"] = "description=New\r\n";
       return car;
     }()},
    {"delete", [](ARArchive& a) { return a.DeleteFiles(Patterns({"texture/car_dmg.tex"})); },
     [] {
       auto car = LowerCaseCar();
       car.erase("texture/car_dmg.tex");
       return car;
     }()},
};

// A damaged archive is never replaced: every rewrite fails or raises, and the
// file on disk stays as it was.
TEST(ARArchiveDamage, DamagedArchivesAreNeverReplaced) {
  const std::string good = MakeZipImage({{"tune/a.txt", std::string(300, 'a')}, {"tune/b.txt", "b", false}});
  std::vector<std::string> damaged;
  for (size_t size = 1; size < good.size(); ++size) damaged.push_back(good.substr(0, size));
  const size_t firstCentral = good.size() - 22 - (46 + 10) * 2;
  const std::pair<size_t, uint32_t> lies[] = {
      {good.size() - 6, 0xFFFFFF00},    // directory offset past the end
      {firstCentral + 20, 0x7FFFFFFF},  // compressed size past the end
      {firstCentral + 42, 0x7FFFFFFF},  // local header offset past the end
      {firstCentral + 28, 300},         // name length 300
  };
  for (const auto& [at, value] : lies) PatchU32(damaged.emplace_back(good), at, value);

  for (const std::string& bytes : damaged) {
    TempDir dir;
    const std::string path = dir.File("car.ar");
    WriteWholeFile(path, bytes);
    ARArchive archive;
    ASSERT_TRUE(archive.Open(path));
    try {
      archive.ExtractFile("tune/a.txt");
    } catch (const EReadError&) {
    }
    for (const Rewrite& rewrite : kRewrites) {
      try {
        EXPECT_FALSE(rewrite.run(archive)) << rewrite.name << " " << bytes.size();
      } catch (const EReadError&) {
      }
      EXPECT_EQ(ReadWholeFile(path), bytes) << rewrite.name << " " << bytes.size();
      EXPECT_FALSE(FileExists(path + ".temp.tmp")) << rewrite.name << " " << bytes.size();
    }
  }
}

// Sets the times of the file at path to those of the file at model.
void CopyTimes(const std::string& model, const std::string& path) {
  struct stat before {};
  ASSERT_EQ(::stat(model.c_str(), &before), 0);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Sets the modification time of the file back to what it was.
void KeepModificationTime(const std::string& path, const std::function<void()>& change) {
  const std::string saved = path + ".times";
  WriteWholeFile(saved, "");
  CopyTimes(path, saved);
  change();
  CopyTimes(saved, path);
  std::filesystem::remove(saved);
}

// Flips a bit of the local header of geometry/car.pkg (at its name + at),
// keeping the file's size and time.
void DamageLocalHeader(const std::string& path, int at) {
  std::string bytes = ReadWholeFile(path);
  bytes[bytes.find("geometry/car.pkg") + at] ^= 0x01;  // the first one is in the local header
  KeepModificationTime(path, [&] { WriteWholeFile(path, bytes); });
}

// kCar with other bytes in its stored geometry: the same layout, other CRCs.
std::string CarWithOtherGeometry() {
  std::vector<FixtureEntry> car = kCar;
  car[1].data.assign(car[1].data.size(), 'h');
  return MakeZipImage(car);
}

// A change that another program makes to the archive file at path.
struct Change {
  const char* what;
  std::function<void(const std::string& path)> make;
  bool leavesAnArchive;  // one that a new open rewrites
};

// The file replaced, rewritten in place or deleted by another program.
std::vector<Change> ReplacedRewrittenOrDeleted() {
  const std::string other = MakeZipImage({{"tune/other.info", "description=Other\r\n"}, kCar[1]});
  return {
      {"replaced", [other](const std::string& path) {
         WriteWholeFile(path + ".other", other);
         std::filesystem::rename(path + ".other", path);
       }, true},
      {"rewritten in place", [other](const std::string& path) { WriteWholeFile(path, other); }, true},
      {"rewritten in place, same size and time", [](const std::string& path) {
         KeepModificationTime(path, [&] { WriteWholeFile(path, CarWithOtherGeometry()); });
       }, true},
      {"cut short in place", [](const std::string& path) {
         std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
       }, false},
      {"deleted", [](const std::string& path) { std::filesystem::remove(path); }, false},
  };
}

// The file at path changed by another program after the archive was opened.
TEST(ARArchiveRewrite, AnArchiveChangedSinceItWasReadIsNotRewritten) {
  std::vector<Change> changes = ReplacedRewrittenOrDeleted();
  changes.insert(changes.end(), {
      {"replaced by one of the same size and times", [](const std::string& path) {
         WriteWholeFile(path + ".other", CarWithOtherGeometry());
         CopyTimes(path, path + ".other");
         std::filesystem::rename(path + ".other", path);
       }, true},
      {"grown, same time", [](const std::string& path) {
         KeepModificationTime(path, [&] { WriteWholeFile(path, MakeZipImage(kCar, ZipImageOptions{false, true})); });
       }, true},
      {"touched", [](const std::string& path) {
         const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
       }, true},
      {"local signature, same size and time", [](const std::string& path) { DamageLocalHeader(path, -30); },
       false},
      {"local name, same size and time", [](const std::string& path) { DamageLocalHeader(path, 5); }, false},
  });
  for (const Change& c : changes) {
    for (const Rewrite& rewrite : kRewrites) {
      TempDir dir;
      const std::string path = dir.File("car.ar");
      WriteArchive(path, kCar);
      ARArchive archive;
      ASSERT_TRUE(archive.Open(path));
      c.make(path);
      const bool exists = FileExists(path);
      const std::string changed = exists ? ReadWholeFile(path) : "";

      EXPECT_FALSE(rewrite.run(archive)) << c.what << " " << rewrite.name;
      EXPECT_EQ(archive.Refusal(), TRewriteRefusal::ChangedOnDisk) << c.what;
      EXPECT_EQ(FileExists(path), exists) << c.what;
      if (exists) {
        EXPECT_TRUE(ReadWholeFile(path) == changed) << c.what << " " << rewrite.name;
      }
      EXPECT_FALSE(FileExists(path + ".temp.tmp")) << c.what;
      // Still refused until the archive is read again.
      EXPECT_FALSE(rewrite.run(archive)) << c.what;
      if (!c.leavesAnArchive) continue;
      ASSERT_TRUE(archive.Open(path));
      EXPECT_EQ(archive.Refusal(), TRewriteRefusal::None);
      EXPECT_TRUE(rewrite.run(archive)) << c.what << " " << rewrite.name;
      EXPECT_TRUE(UnzipTestPasses(path)) << c.what;
    }
  }
  // A rewrite of its own does not count as a change.
  TempDir dir;
  WriteArchive(dir.File("car.ar"), kCar);
  ARArchive archive;
  ASSERT_TRUE(archive.Open(dir.File("car.ar")));
  for (const Rewrite& rewrite : kRewrites) EXPECT_TRUE(rewrite.run(archive)) << rewrite.name;
}

// A package that lets another program act at its first read, which comes
// while the merge runs, after the archive was locked and checked.
class PackageReadDuringTheMerge : public TMemoryStream {
public:
  PackageReadDuringTheMerge(const std::shared_ptr<TMemoryStream>& package, std::function<void()> act)
      : act_(std::move(act)) {
    LoadFromStream(*package);
  }
  int64_t Read(void* buffer, int64_t count) override {
    if (act_) std::exchange(act_, nullptr)();
    return TMemoryStream::Read(buffer, count);
  }

private:
  std::function<void()> act_;
};

// Another program that takes no lock changes the file while it is copied:
// the archive it leaves is kept, and nothing else is left behind.
TEST(ARArchiveRewrite, AnArchiveChangedWhileItIsCopiedIsKept) {
  for (const Change& c : ReplacedRewrittenOrDeleted()) {
    TempDir dir;
    const std::string path = dir.File("car.ar");
    WriteArchive(path, kCar);
    ARArchive archive;
    ASSERT_TRUE(archive.Open(path));
    std::string left;  // what the other program left at the path
    const auto package =
        std::make_shared<PackageReadDuringTheMerge>(Package({{"tune/car.info", "description=New\r\n"}}), [&] {
          c.make(path);
          if (FileExists(path)) left = ReadWholeFile(path);
        });

    EXPECT_FALSE(archive.AddFiles(package)) << c.what;
    EXPECT_EQ(archive.Refusal(), TRewriteRefusal::ChangedOnDisk) << c.what;
    EXPECT_EQ(FileExists(path), !left.empty()) << c.what;
    if (!left.empty()) {
      EXPECT_TRUE(ReadWholeFile(path) == left) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path + ".temp.tmp"))) << c.what;
  }
}

// Hard links to the archive, such as a backup made with cp -l, keep the old archive.
TEST(ARArchiveRewrite, AHardLinkKeepsTheOldArchive) {
  for (const Rewrite& rewrite : kRewrites) {
    TempDir dir;
    const std::string path = dir.File("car.ar");
    WriteArchive(path, kCar);
    std::filesystem::create_hard_link(path, dir.File("backup.ar"));
    const std::string before = ReadWholeFile(path);
    ARArchive archive;
    ASSERT_TRUE(archive.Open(path));
    ASSERT_TRUE(rewrite.run(archive)) << rewrite.name;
    EXPECT_EQ(ReadArchiveEntries(path), rewrite.carAfter) << rewrite.name;
    EXPECT_TRUE(ReadWholeFile(dir.File("backup.ar")) == before) << rewrite.name;
  }
}

// What the ZIP format cannot hold is refused rather than written wrong.
TEST(ARArchiveRewrite, WhatTheFormatCannotHoldIsRefused) {
  std::vector<FixtureEntry> full;
  for (int i = 0; i < 65535; ++i) full.push_back({"e" + std::to_string(i), "", false});
  const std::string longName = "texture/" + std::string(292, 'q');
  constexpr auto kPackage = TRewriteRefusal::PackageRefused;
  struct Case {
    const char* what;
    std::vector<FixtureEntry> entries;
    std::function<bool(ARArchive&)> rewrite;
    TRewriteRefusal refusal = TRewriteRefusal::None;
  } cases[] = {
      {"a merge past 65,535 entries", full, [](ARArchive& a) { return a.AddFiles(Package({{"new", "n"}})); }},
      {"a name of 300 bytes, merged", {{longName, "long one"}, {"z.txt", "after"}},
       [](ARArchive& a) { return a.AddFiles(Package({{"z.txt", "new"}})); }},
      {"a name of 300 bytes, deleted", {{longName, "long one"}, {"z.txt", "after"}},
       [](ARArchive& a) { return a.DeleteFiles(Patterns({"z.txt"})); }},
      {"a package name of 256 bytes", {{std::string(255, 'e'), "archive's"}},
       [](ARArchive& a) { return a.AddFiles(Package({{std::string(255, 'e') + "x", "package's"}})); }, kPackage},
      {"a package with one name of 300 bytes", kCar,
       [&](ARArchive& a) { return a.AddFiles(Package({{"tune/a.txt", "a"}, {longName, "b"}, {"tune/c.txt", "c"}})); },
       kPackage},
      {"a package that is no ZIP image", kCar, [](ARArchive& a) { return a.AddFiles(MemoryStreamOf("not a zip")); },
       kPackage},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.File("car.ar");
    WriteArchive(path, c.entries);
    const std::string before = ReadWholeFile(path);
    ARArchive archive;
    ASSERT_TRUE(archive.Open(path));
    EXPECT_FALSE(c.rewrite(archive)) << c.what;
    EXPECT_EQ(archive.Refusal(), c.refusal) << c.what;
    EXPECT_TRUE(ReadWholeFile(path) == before) << c.what;
    EXPECT_FALSE(FileExists(path + ".temp.tmp")) << c.what;
  }
}

// Names of 255 bytes, the most the format's readers hold, stay whole in the
// archive and from a package.
TEST(ARArchiveRewrite, NamesOf255BytesAreKeptWhole) {
  const std::string inArchive = "texture/" + std::string(247, 'a'), inPackage = "texture/" + std::string(247, 'p');
  TempDir dir;
  const std::string path = dir.File("car.ar");
  WriteArchive(path, {{inArchive, "archive's"}});
  ARArchive archive;
  ASSERT_TRUE(archive.Open(path));
  ASSERT_TRUE(archive.AddFiles(Package({{inPackage, "package's"}})));
  EXPECT_TRUE(UnzipTestPasses(path));
  EXPECT_EQ(ReadArchiveEntries(path),
            (std::map<std::string, std::string>{{inArchive, "archive's"}, {inPackage, "package's"}}));
}

// Every failed rewrite removes its temporary file.
TEST(ARArchiveRewrite, AFailedRewriteLeavesNoTemporaryFile) {
  const std::string good = MakeZipImage(kCar);
  std::string shortData = good;  // the first entry's compressed size past the end of the file
  const size_t central = good.find("PK\x01\x02");
  shortData[central + 23] = 0x7F;
  struct Case {
    const char* what;
    std::string bytes;
    std::function<void(const std::string& path)> afterOpen;
    std::function<bool(ARArchive&)> rewrite;
  } cases[] = {
      {"archive deleted", good, [](const std::string& path) { std::filesystem::remove(path); },
       kRewrites[0].run},
      {"data past the end, merged", shortData, [](const std::string&) {}, kRewrites[0].run},
      {"data past the end, deleted", shortData, [](const std::string&) {}, kRewrites[1].run},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.File("car.ar");
    WriteWholeFile(path, c.bytes);
    ARArchive archive;
    ASSERT_TRUE(archive.Open(path));
    c.afterOpen(path);
    try {
      EXPECT_FALSE(c.rewrite(archive)) << c.what;
    } catch (const EReadError&) {
    }
    EXPECT_FALSE(FileExists(path + ".temp.tmp")) << c.what;
    if (FileExists(path)) {
      EXPECT_TRUE(ReadWholeFile(path) == c.bytes) << c.what;
    }
  }
}

// Whatever an earlier rewrite or another program left at the temporary name
// is deleted first; a link there is removed, not followed.
TEST(ARArchiveRewrite, WhatStandsAtTheTemporaryNameIsReplaced) {
  const std::pair<const char*, std::function<void(const std::string& temporary, const std::string& victim)>>
      leftovers[] = {
          {"file", [](const std::string& t, const std::string&) { WriteWholeFile(t, "leftover"); }},
          {"dangling link", [](const std::string& t, const std::string& v) {
             std::filesystem::create_symlink(v + ".missing", t);
           }},
          {"link to another file", [](const std::string& t, const std::string& v) {
             std::filesystem::create_symlink(v, t);
           }},
      };
  for (const auto& [what, leave] : leftovers) {
    for (const Rewrite& rewrite : kRewrites) {
      TempDir dir;
      const std::string path = dir.File("car.ar");
      WriteArchive(path, kCar);
      WriteWholeFile(dir.File("victim"), "keep");
      leave(path + ".temp.tmp", dir.File("victim"));
      ARArchive archive;
      ASSERT_TRUE(archive.Open(path));
      EXPECT_TRUE(rewrite.run(archive)) << what << " " << rewrite.name;
      EXPECT_TRUE(UnzipTestPasses(path)) << what;
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path + ".temp.tmp"))) << what;
      EXPECT_EQ(ReadWholeFile(dir.File("victim")), "keep") << what;
    }
  }
}

// The rewritten archive is the same kind of file: mode, owner and group, and
// a symbolic link stays a link to the rewritten file.
TEST(ARArchiveRewrite, TheRewrittenFileKeepsModeOwnerAndLink) {
  for (const Rewrite& rewrite : kRewrites) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("real"));
    const std::string real = dir.File("real/car.ar");
    const std::string link = dir.File("car.ar");
    WriteArchive(real, kCar);
    std::filesystem::create_symlink(real, link);
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;  // only root may give the file away
    if (root) {
      ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
    }
    ARArchive archive;
    ASSERT_TRUE(archive.Open(link));
    ASSERT_TRUE(rewrite.run(archive)) << rewrite.name;

    EXPECT_TRUE(std::filesystem::is_symlink(link)) << rewrite.name;
    EXPECT_EQ(std::filesystem::read_symlink(link), real) << rewrite.name;
    EXPECT_TRUE(UnzipTestPasses(real)) << rewrite.name;
    EXPECT_EQ(ReadArchiveEntries(real), rewrite.carAfter) << rewrite.name;
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << rewrite.name;
    if (root) {
      EXPECT_EQ(info.st_uid, 65534u) << rewrite.name;
      EXPECT_EQ(info.st_gid, 65534u) << rewrite.name;
    }
    const std::vector<std::filesystem::path> inReal(std::filesystem::directory_iterator(dir.File("real")), {});
    EXPECT_EQ(inReal, std::vector<std::filesystem::path>{real}) << rewrite.name;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(real + ".temp.tmp"))) << rewrite.name;
    EXPECT_FALSE(FileExists(link + ".temp.tmp")) << rewrite.name;
    // Its own rewrite is not taken for another program's change.
    EXPECT_TRUE(rewrite.run(archive)) << rewrite.name;
  }
}

// An archive without a write bit is read-only, also for root.
TEST(ARArchiveRewrite, AReadOnlyArchiveIsNotRewritten) {
  for (const Rewrite& rewrite : kRewrites) {
    TempDir dir;
    const std::string path = dir.File("car.ar");
    WriteArchive(path, kCar);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const std::string before = ReadWholeFile(path);
    ARArchive archive;
    ASSERT_TRUE(archive.Open(path));
    EXPECT_FALSE(rewrite.run(archive)) << rewrite.name;
    EXPECT_EQ(archive.Refusal(), TRewriteRefusal::None);
    EXPECT_TRUE(ReadWholeFile(path) == before) << rewrite.name;
    EXPECT_FALSE(FileExists(path + ".temp.tmp"));
  }
}

// One of the file's flags (chattr) set while the object lives.
class FileFlag {
public:
  FileFlag(const std::string& path, int flag) : file_(::open(path.c_str(), O_RDONLY)), flag_(flag) {
    int flags = 0;
    set_ = file_ >= 0 && ::ioctl(file_, FS_IOC_GETFLAGS, &flags) == 0 && (flags |= flag_) != 0 &&
           ::ioctl(file_, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ~FileFlag() {
    int flags = 0;
    if (set_ && ::ioctl(file_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~flag_;
      ::ioctl(file_, FS_IOC_SETFLAGS, &flags);
    }
    if (file_ >= 0) ::close(file_);
  }
  FileFlag(const FileFlag&) = delete;
  FileFlag& operator=(const FileFlag&) = delete;
  bool Set() const { return set_; }

private:
  int file_;
  int flag_;
  bool set_ = false;
};

// An immutable or append-only archive (chattr +i, +a) is read-only, also for root.
TEST(ARArchiveRewrite, AnImmutableOrAppendOnlyArchiveIsNotRewritten) {
  const std::pair<const char*, int> flags[] = {{"immutable", FS_IMMUTABLE_FL}, {"append-only", FS_APPEND_FL}};
  for (const auto& [what, flag] : flags) {
    for (const Rewrite& rewrite : kRewrites) {
      TempDir dir;
      const std::string path = dir.File("car.ar");
      WriteArchive(path, kCar);
      const std::string before = ReadWholeFile(path);
      const FileFlag flagged(path, flag);
      if (!flagged.Set()) GTEST_SKIP() << "needs root and a file system that keeps the " << what << " flag";
      ARArchive archive;
      ASSERT_TRUE(archive.Open(path));
      EXPECT_FALSE(rewrite.run(archive)) << what << " " << rewrite.name;
      EXPECT_EQ(archive.Refusal(), TRewriteRefusal::None) << what;
      EXPECT_TRUE(ReadWholeFile(path) == before) << what << " " << rewrite.name;
      EXPECT_FALSE(FileExists(path + ".temp.tmp")) << what;
    }
  }
}

// A user who may not write the archive does not replace it, even where the
// folder would let the rename through.
TEST(ARArchiveRewrite, AnArchiveThisUserMayNotWriteIsNotRewritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file that another user may not write";
  TempDir dir;
  const std::string path = dir.File("car.ar");
  WriteArchive(path, kCar);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  const std::string before = ReadWholeFile(path);
  // 0: refused; 1: rewritten.
  const int result = InChild([&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
    ARArchive archive;
    if (!archive.Open(path)) return 3;
    return kRewrites[0].run(archive) ? 1 : 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(ReadWholeFile(path) == before);
  EXPECT_FALSE(FileExists(path + ".temp.tmp"));
}

// A child process that holds an exclusive lock on the file, as another
// program's save would, until the object is destroyed.
class LockHolder {
public:
  explicit LockHolder(const std::string& path) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      const int file = ::open(path.c_str(), O_RDONLY);
      const char locked = file >= 0 && ::flock(file, LOCK_EX) == 0 ? 'y' : 'n';
      char byte = 0;
      if (::write(ready[1], &locked, 1) == 1) static_cast<void>(::read(release[0], &byte, 1));
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char locked = 0;
    locked_ = ::read(ready[0], &locked, 1) == 1 && locked == 'y';
    ::close(ready[0]);
    release_ = release[1];
  }
  ~LockHolder() {
    ::close(release_);
    ::waitpid(pid_, nullptr, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool Locked() const { return locked_; }

private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

// While another program holds the archive's lock, a save waits a while, then
// gives up without touching the archive; once the lock is free it saves.
TEST(ARArchiveRewrite, ASaveGivesUpWhileAnotherHoldsTheLock) {
  for (const Rewrite& rewrite : kRewrites) {
    TempDir dir;
    const std::string path = dir.File("car.ar");
    WriteArchive(path, kCar);
    const std::string before = ReadWholeFile(path);
    ARArchive archive;
    ASSERT_TRUE(archive.Open(path));
    archive.LockPatience = std::chrono::milliseconds(200);
    {
      const LockHolder holder(path);
      ASSERT_TRUE(holder.Locked());
      EXPECT_FALSE(rewrite.run(archive)) << rewrite.name;
      EXPECT_EQ(archive.Refusal(), TRewriteRefusal::SavingElsewhere) << rewrite.name;
      EXPECT_TRUE(ReadWholeFile(path) == before) << rewrite.name;
      EXPECT_FALSE(FileExists(path + ".temp.tmp")) << rewrite.name;
    }
    EXPECT_TRUE(rewrite.run(archive)) << rewrite.name;
    EXPECT_EQ(ReadArchiveEntries(path), rewrite.carAfter) << rewrite.name;
  }
}

// A group member who saved another user's archive would become its owner,
// so the save is refused before anything is written. The owner saves, also
// outside the archive's group: the new file then takes the owner's group.
TEST(ARArchiveRewrite, ASaveNeverMakesAnotherUsersArchiveOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
  constexpr uid_t kOwner = 65533, kMember = 65532;
  constexpr gid_t kGroup = 65534, kOwnersGroup = 65531;
  const struct {
    const char* who;
    uid_t uid;
    gid_t group;  // the saver's only group
    bool saves;
    gid_t groupAfter;
  } savers[] = {{"a group member", kMember, kGroup, false, kGroup},
                {"the owner", kOwner, kGroup, true, kGroup},
                {"the owner outside the archive's group", kOwner, kOwnersGroup, true, kOwnersGroup}};
  for (const auto& saver : savers) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const std::string path = dir.File("car.ar");
    WriteArchive(path, kCar);
    ASSERT_EQ(::chown(path.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    const std::string before = ReadWholeFile(path);
    // 0: refused as another user's; 1: saved.
    const int result = InChild([&] {
      if (::setgroups(0, nullptr) != 0 || ::setgid(saver.group) != 0 || ::setuid(saver.uid) != 0) return 2;
      ARArchive archive;
      if (!archive.Open(path)) return 3;
      if (kRewrites[0].run(archive)) return 1;
      return archive.Refusal() == TRewriteRefusal::OwnedByAnotherUser ? 0 : 4;
    });
    EXPECT_EQ(result, saver.saves ? 1 : 0) << saver.who;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOwner) << saver.who;
    EXPECT_EQ(info.st_gid, saver.groupAfter) << saver.who;
    EXPECT_EQ(info.st_mode & 07777, 0664u) << saver.who;
    if (saver.saves) {
      EXPECT_EQ(ReadArchiveEntries(path), kRewrites[0].carAfter) << saver.who;
    } else {
      EXPECT_TRUE(ReadWholeFile(path) == before) << saver.who;
    }
    EXPECT_FALSE(FileExists(path + ".temp.tmp")) << saver.who;
  }
}

// An access list as the kernel holds it in system.posix_acl_access: the
// owner's, a named user's, the group's, the mask's and the others' rights.
std::string AccessList(uint32_t namedUser) {
  struct Entry {
    uint16_t tag, rights;
    uint32_t id;
  };
  constexpr uint32_t kUnnamed = 0xFFFFFFFF;
  const Entry entries[] = {{0x01, 6, kUnnamed}, {0x02, 6, namedUser}, {0x04, 4, kUnnamed},
                           {0x10, 6, kUnnamed}, {0x20, 0, kUnnamed}};
  std::string bytes;
  const auto append = [&](uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes += static_cast<char>(value >> (8 * i));
  };
  append(2, 4);  // the format's version
  for (const Entry& entry : entries) {
    append(entry.tag, 2);
    append(entry.rights, 2);
    append(entry.id, 4);
  }
  return bytes;
}

std::string Attribute(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
  return size < 0 ? "(none)" : value.substr(0, static_cast<size_t>(size));
}

// The rewritten file keeps the archive's extended attributes and access list.
TEST(ARArchiveRewrite, TheRewrittenFileKeepsExtendedAttributes) {
  TempDir dir;
  const std::string path = dir.File("car.ar");
  WriteArchive(path, kCar);
  const std::string note = "kept", acl = AccessList(4242);
  if (::setxattr(path.c_str(), "user.garvel.note", note.data(), note.size(), 0) != 0 ||
      ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "the file system here keeps no extended attributes or access lists";
  ARArchive archive;
  ASSERT_TRUE(archive.Open(path));
  for (const Rewrite& rewrite : kRewrites) {
    ASSERT_TRUE(rewrite.run(archive)) << rewrite.name;
    EXPECT_EQ(Attribute(path, "user.garvel.note"), note) << rewrite.name;
    EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl) << rewrite.name;
  }
}

// An attribute that this process may not set is left out, as the kernel or
// a security module answers for trusted.* or security.*; any other failure
// to set one fails the save.
TEST(ARArchiveRewrite, AnAttributeThatMayNotBeSetIsLeftOut) {
  const struct {
    const char* what;
    int error;
    bool saves;
  } cases[] = {{"not supported", ENOTSUP, true}, {"not permitted", EPERM, true}, {"access denied", EACCES, true},
               {"an input/output error", EIO, false}, {"no space", ENOSPC, false}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.File("car.ar");
    WriteArchive(path, kCar);
    const std::string note = "kept";
    if (::setxattr(path.c_str(), "user.garvel.note", note.data(), note.size(), 0) != 0)
      GTEST_SKIP() << "the file system here keeps no extended attributes";
    const std::string before = ReadWholeFile(path);
    // 0: not saved (false or raised); 1: saved; 5: no system call filter here.
    const int result = InChild([&] {
      ARArchive archive;
      if (!archive.Open(path)) return 3;
      if (!FailSystemCall(SYS_fsetxattr, c.error)) return 5;
      try {
        return kRewrites[0].run(archive) ? 1 : 0;
      } catch (const EStreamError&) {
        return 0;
      }
    });
    if (result == 5) GTEST_SKIP() << "needs a system call filter";
    EXPECT_EQ(result, c.saves ? 1 : 0) << c.what;
    if (c.saves) {
      EXPECT_EQ(ReadArchiveEntries(path), kRewrites[0].carAfter) << c.what;
      EXPECT_EQ(Attribute(path, "user.garvel.note"), "(none)") << c.what;
    } else {
      EXPECT_TRUE(ReadWholeFile(path) == before) << c.what;
    }
    EXPECT_FALSE(FileExists(path + ".temp.tmp")) << c.what;
  }
}

// The temporary file is the owner's alone while it is written; the new
// archive gets the old one's mode.
TEST(ARArchiveRewrite, TheTemporaryFileIsPrivateWhileItIsWritten) {
  TempDir dir;
  const std::string path = dir.File("car.ar");
  WriteArchive(path, kCar);
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  ARArchive archive;
  ASSERT_TRUE(archive.Open(path));
  mode_t whileWritten = 0;
  const auto package = std::make_shared<PackageReadDuringTheMerge>(Package({{"tune/new.txt", "n"}}), [&] {
    struct stat info {};
    if (::stat((path + ".temp.tmp").c_str(), &info) == 0) whileWritten = info.st_mode & 07777;
  });
  ASSERT_TRUE(archive.AddFiles(package));
  EXPECT_EQ(whileWritten, 0600u);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666u);
}

// A rename that fails (the archive is a mount point here) keeps the whole
// new archive in the temporary file.
TEST(ARArchiveRewrite, AFailedRenameKeepsTheNewArchiveInTheTemporaryFile) {
  TempDir dir;
  const std::string path = dir.File("car.ar");
  WriteArchive(path, kCar);
  const std::string before = ReadWholeFile(path);
  // 0: the rewrite gave false; 1: true; 4: no mount possible.
  const int result = InChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
      return 4;
    ARArchive archive;
    if (!archive.Open(path)) return 3;
    return kRewrites[0].run(archive) ? 1 : 0;
  });
  if (result == 4) GTEST_SKIP() << "needs the right to mount in a namespace of its own";
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(ReadWholeFile(path) == before);
  ASSERT_TRUE(FileExists(path + ".temp.tmp"));
  EXPECT_TRUE(UnzipTestPasses(path + ".temp.tmp"));
  EXPECT_EQ(ReadArchiveEntries(path + ".temp.tmp"), kRewrites[0].carAfter);
}

// Where the file system cannot exchange two names (NFS and FUSE answer
// EINVAL), the save goes through by a rename, and a rename over the archive
// while it is copied is still refused.
TEST(ARArchiveRewrite, WithoutAnExchangeOfNamesASaveStillKeepsAnotherProgramsArchive) {
  const std::string other = MakeZipImage({{"tune/other.info", "description=Other\r\n"}});
  for (const int error : {EINVAL, ENOSYS, ENOTSUP}) {
    for (const bool replacedDuringTheCopy : {false, true}) {
      TempDir dir;
      const std::string path = dir.File("car.ar");
      WriteArchive(path, kCar);
      // 0: refused as another program's change; 1: saved; 5: no system call filter here.
      const int result = InChild([&] {
        ARArchive archive;
        if (!archive.Open(path)) return 3;
        if (!FailSystemCall(SYS_renameat2, error, SystemCallFlag{4, RENAME_EXCHANGE})) return 5;
        const auto package =
            std::make_shared<PackageReadDuringTheMerge>(Package({{"tune/car.info", "description=New\r\n"}}), [&] {
              if (!replacedDuringTheCopy) return;
              WriteWholeFile(path + ".other", other);
              std::filesystem::rename(path + ".other", path);
            });
        if (archive.AddFiles(package)) return 1;
        return archive.Refusal() == TRewriteRefusal::ChangedOnDisk ? 0 : 4;
      });
      if (result == 5) GTEST_SKIP() << "needs a system call filter";
      EXPECT_EQ(result, replacedDuringTheCopy ? 0 : 1) << error << " " << replacedDuringTheCopy;
      if (replacedDuringTheCopy) {
        EXPECT_TRUE(ReadWholeFile(path) == other) << error;
      } else {
        EXPECT_EQ(ReadArchiveEntries(path), kRewrites[0].carAfter) << error;
      }
      EXPECT_FALSE(FileExists(path + ".temp.tmp")) << error << " " << replacedDuringTheCopy;
    }
  }
}

}  // namespace
