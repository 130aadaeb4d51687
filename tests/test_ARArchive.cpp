#include "archive/ARArchive.h"
#include "archive/ZipViewer.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/Text.h"
#include "support/ArchiveFixture.h"
#include "support/MemoryStream.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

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
  ASSERT_TRUE(archive.DeleteFiles(Patterns({"texture*_dmg*", "GEOMETRY/*"})));
  EXPECT_TRUE(UnzipTestPasses(path));
  auto expected = LowerCaseCar();
  expected.erase("texture/car_dmg.tex");
  expected.erase("geometry/car.pkg");
  EXPECT_EQ(ReadArchiveEntries(path), expected);
  EXPECT_FALSE(FileExists(path + ".temp.tmp"));
}

// Archives made by Info-ZIP, with and without extra fields, and by other tools
// that add extra fields and comments.
TEST(ARArchiveInterop, ArchivesOfOtherToolsOpenExtractAndRewriteWhole) {
  enum Maker { kZipX, kZipPlain, kExtras, kComments };
  for (const Maker maker : {kZipX, kZipPlain, kExtras, kComments}) {
    TempDir dir;
    const std::string path = dir.File("car.ar");
    if (maker == kZipX || maker == kZipPlain)
      WriteInfoZipArchive(path, kCar, maker == kZipPlain);
    else
      WriteArchive(path, kCar, ZipImageOptions{maker == kExtras, maker == kComments});
    ARArchive archive;
    ASSERT_TRUE(archive.Open(path));
    ASSERT_EQ(archive.Zip->FileDirectories.size(), kCar.size()) << maker;
    for (const FixtureEntry& entry : kCar) EXPECT_EQ(BytesOf(*archive.ExtractFile(entry.name)), entry.data);

    ASSERT_TRUE(archive.AddFiles(Package({{"tune/car.info", "description=New\r\n"}})));
    EXPECT_TRUE(UnzipTestPasses(path));
    auto expected = LowerCaseCar();
    expected["tune/car.info"] = "description=New\r\n";
    EXPECT_EQ(ReadArchiveEntries(path), expected);

    ASSERT_TRUE(archive.DeleteFiles(Patterns({"tune/car.info"})));
    EXPECT_TRUE(UnzipTestPasses(path));
    expected.erase("tune/car.info");
    EXPECT_EQ(ReadArchiveEntries(path), expected);
  }
}

// A damaged archive is never replaced: every rewrite fails or raises, and the
// file on disk stays as it was.
TEST(ARArchiveDamage, DamagedArchivesAreNeverReplaced) {
  const std::string good = MakeZipImage({{"tune/a.txt", std::string(300, 'a')}, {"tune/b.txt", "b", false}});
  std::vector<std::string> damaged;
  for (size_t size = 1; size < good.size(); ++size) damaged.push_back(good.substr(0, size));
  const size_t firstCentral = good.size() - 22 - (46 + 10) * 2;
  auto patched = [&](size_t at, uint32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  damaged.push_back(patched(good.size() - 6, 0xFFFFFF00));    // directory offset past the end
  damaged.push_back(patched(firstCentral + 20, 0x7FFFFFFF));  // compressed size past the end
  damaged.push_back(patched(firstCentral + 42, 0x7FFFFFFF));  // local header offset past the end
  damaged.push_back(patched(firstCentral + 28, 300));         // name length 300

  for (const std::string& bytes : damaged) {
    TempDir dir;
    const std::string path = dir.File("car.ar");
    WriteWholeFile(path, bytes);
    ARArchive archive;
    ASSERT_TRUE(archive.Open(path));
    try {
      archive.ExtractFile("tune/a.txt");
      EXPECT_FALSE(archive.AddFiles(Package({{"tune/a.txt", "new"}})));
    } catch (const EReadError&) {
    }
    try {
      EXPECT_FALSE(archive.DeleteFiles(Patterns({"tune/b.txt"})));
    } catch (const EReadError&) {
    }
    EXPECT_EQ(ReadWholeFile(path), bytes) << bytes.size();
  }
}

}  // namespace
