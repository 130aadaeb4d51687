#include "archive/ZipViewer.h"
#include "rtl/Exceptions.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "support/ArchiveFixture.h"
#include "support/MemoryStream.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

std::vector<std::string> Names(const TMyZIP& zip) {
  std::vector<std::string> names;
  for (const auto& entry : zip.FileDirectories) names.emplace_back(entry->Name());
  return names;
}

std::vector<std::string> HeaderNames(const TMyZIP& zip) {
  std::vector<std::string> names;
  for (const auto& header : zip.FileHeaders) names.emplace_back(header->Name());
  return names;
}

TStringList Patterns(const std::vector<std::string>& lines) {
  TStringList list;
  for (const std::string& line : lines) list.Add(line);
  return list;
}

const std::string kLongName = "tune/" + std::string(250, 'n');  // 255 bytes

TEST(ZipViewerOpen, ListsCentralEntriesInFileOrderWithLowerCaseNames) {
  const auto image = MemoryStreamOf(MakeZipImage({{"b.info", "bbb"},
                                            {"Tune/Vehicle/ABC.VEHCARSIM", std::string(300, 'x')},
                                            {"texture/\xC9t\xE9.TEX", "e", false},
                                            {kLongName, "long"}}));
  TMyZIP zip;
  ASSERT_TRUE(zip.Open(image.get()));
  const std::vector<std::string> expected = {"b.info", "tune/vehicle/abc.vehcarsim", "texture/\xC9t\xE9.tex",
                                             kLongName};
  EXPECT_EQ(Names(zip), expected);
  EXPECT_EQ(HeaderNames(zip), expected);
  EXPECT_EQ(zip.FileDirectories[3]->FileName[255], '\0');
  EXPECT_EQ(zip.FileHeaders[0]->DataOffset, 30u + 6u);
  EXPECT_EQ(zip.FileHeaders[1]->Source, image.get());
  EXPECT_EQ(zip.Stream, image.get());
  EXPECT_TRUE(zip.DirectoryComplete());

  // A second open frees the first one's records.
  const auto empty = MemoryStreamOf(MakeZipImage({}));
  ASSERT_TRUE(zip.Open(empty.get()));
  EXPECT_TRUE(zip.FileDirectories.empty());
  EXPECT_TRUE(zip.FileHeaders.empty());
  EXPECT_TRUE(zip.DirectoryComplete());
  EXPECT_FALSE(zip.Open(static_cast<TStream*>(nullptr)));
  zip.ClearLists();
  EXPECT_FALSE(zip.DirectoryComplete());
}

TEST(ZipViewerOpen, CheckIdComparesTheLeadingBytes) {
  const uint8_t local[4] = {0x50, 0x4B, 0x03, 0x04};
  EXPECT_TRUE(TMyZIP::CheckID(local, ""));
  EXPECT_TRUE(TMyZIP::CheckID(local, "PK\x03\x04"));
  EXPECT_FALSE(TMyZIP::CheckID(local, "PK\x01\x02"));
}

TEST(ZipViewerOpen, LocalHeaderTakesSizesAndNameLengthFromTheCentralEntry) {
  std::string bytes = MakeZipImage({{"a.txt", "hello hello hello", false}});
  bytes[14] ^= 0x55;             // local CRC
  bytes[18] = bytes[22] = 0x7F;  // local sizes
  const auto image = MemoryStreamOf(bytes);
  TMyZIP zip;
  ASSERT_TRUE(zip.Open(image.get()));
  ASSERT_EQ(zip.FileHeaders.size(), 1u);
  const TZipFileHeader& header = *zip.FileHeaders[0];
  EXPECT_EQ(header.CompressedSize, 17u);
  EXPECT_EQ(header.UncompressedSize, 17u);
  EXPECT_NE(header.CRC32, zip.FileDirectories[0]->CRC32);
  EXPECT_EQ(header.DataOffset, 30u + 5u);
}

// Tools that repack archives add extra fields and comments; they are stepped over.
TEST(ZipViewerOpen, StepsOverExtraFieldsAndComments) {
  const std::vector<FixtureEntry> entries = {{"a.txt", "first"}, {"b/c.txt", std::string(500, 'c')}, {"d", "d", false}};
  for (const ZipImageOptions& options : {ZipImageOptions{true, false}, ZipImageOptions{false, true},
                                        ZipImageOptions{true, true}}) {
    const auto image = MemoryStreamOf(MakeZipImage(entries, options));
    TMyZIP zip;
    ASSERT_TRUE(zip.Open(image.get()));
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"a.txt", "b/c.txt", "d"}));
    EXPECT_TRUE(zip.DirectoryComplete());
    TMemoryStream copy;
    const TStringList all = Patterns({"*"});
    ASSERT_TRUE(zip.Extract(&all, &copy));
    TempDir dir;
    copy.SaveToFile(dir.File("copy.zip"));
    EXPECT_TRUE(UnzipTestPasses(dir.File("copy.zip")));
    EXPECT_EQ(ReadArchiveEntries(dir.File("copy.zip")),
              (std::map<std::string, std::string>{{"a.txt", "first"}, {"b/c.txt", std::string(500, 'c')}, {"d", "d"}}));
  }
}

TEST(ZipViewerOpen, NameLongerThanTheFieldKeepsTheWalkInStep) {
  const std::string name300 = "texture/" + std::string(292, 'q');
  const auto image = MemoryStreamOf(MakeZipImage({{name300, "long one"}, {"z.txt", "after"}}));
  TMyZIP zip;
  ASSERT_TRUE(zip.Open(image.get()));
  ASSERT_EQ(zip.FileDirectories.size(), 2u);
  EXPECT_EQ(zip.FileDirectories[0]->Name(), name300.substr(0, 255));
  EXPECT_EQ(zip.FileDirectories[0]->FileName[255], '\0');
  EXPECT_EQ(zip.FileHeaders[1]->Name(), "z.txt");
  // Rewritten, it would lose its last bytes (and could become another entry's name).
  EXPECT_FALSE(zip.DirectoryComplete());
}

TEST(ZipViewerOpen, AnythingButAZipArchiveOpensEmpty) {
  for (const std::string& bytes : {std::string(), std::string("PK"), std::string(100, 'x'),
                                   std::string("PK\x05\x06") + std::string(18, '\0')}) {
    const auto stream = MemoryStreamOf(bytes);
    TMyZIP zip;
    EXPECT_TRUE(zip.Open(stream.get()));
    EXPECT_TRUE(zip.FileDirectories.empty());
    EXPECT_TRUE(zip.FileHeaders.empty());
  }
}

TEST(ZipViewerMatch, GlobPatterns) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"anything/at/all", "*", true},
      {"texture/a.tex", "texture/*.tex", true},
      {"texture/sub/a.tex", "texture/*.tex", true},
      {"texture/a.tga", "texture/*.tex", false},
      {"jpg/abc.jpg", "jpg/ab?.jpg", true},
      {"jpg/ab.jpg", "jpg/ab?.jpg", false},
      {"texture/a.tex", "TEXTURE/A.TEX", true},
      {"texture/a.tex", "texture/a.te", false},
      {"texture/a.te", "texture/a.tex", false},
      {"texture/car_dmg.tex", "texture*_dmg*", true},
      {"ab", "a**", true},
      {"a", "a**", false},  // at the name's end only a lone "*" still matches
      {"a", "a*", true},
  };
  for (const Case& c : cases) {
    const TStringList list = Patterns({"other", c.pattern});
    EXPECT_EQ(TMyZIP::IsOnTheList(c.name, &list), c.match) << c.name << " " << c.pattern;
  }
  const TStringList none;
  EXPECT_FALSE(TMyZIP::IsOnTheList("a", &none));
  EXPECT_FALSE(TMyZIP::IsOnTheList("a", nullptr));
  // Texts longer than the matching buffers match nothing.
  const TStringList tooLong = Patterns({std::string(300, '*')});
  EXPECT_FALSE(TMyZIP::IsOnTheList("a", &tooLong));
  const TStringList a = Patterns({"a"});
  EXPECT_TRUE(TMyZIP::IsOnTheList(std::string("a\0\0\0", 4), &a));
}

// The matcher's earlier recursion, the reference of its results; it takes
// exponential time on many stars, so it runs on short texts only.
bool RecursiveMatch(const char* name, const char* pattern) {
  if (pattern[0] == '*' && pattern[1] == '\0') return true;
  if (*name == '\0') return *pattern == '\0';
  if (*pattern == '*') return RecursiveMatch(name, pattern + 1) || RecursiveMatch(name + 1, pattern);
  if (*pattern == '?') return RecursiveMatch(name + 1, pattern + 1);
  return *pattern == *name && RecursiveMatch(name + 1, pattern + 1);
}

// Every text of up to maxLength characters of the alphabet, the empty one first.
std::vector<std::string> AllTexts(const std::string& alphabet, size_t maxLength) {
  std::vector<std::string> texts = {""};
  for (size_t from = 0; from < texts.size(); ++from) {
    if (texts[from].size() == maxLength) continue;
    for (char c : alphabet) texts.push_back(texts[from] + c);
  }
  return texts;
}

TEST(ZipViewerMatch, AgreesWithTheRecursion) {
  const std::string alphabet = "ab/*?";
  const std::vector<std::string> texts = AllTexts(alphabet, 4);
  for (const std::string& name : texts)
    for (const std::string& pattern : texts)
      ASSERT_EQ(MatchPattern(name.c_str(), pattern.c_str()), RecursiveMatch(name.c_str(), pattern.c_str()))
          << '"' << name << "\" \"" << pattern << '"';
  std::mt19937 random(7);
  auto randomText = [&] {
    std::string text(random() % 11, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    return text;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string name = randomText(), pattern = randomText();
    ASSERT_EQ(MatchPattern(name.c_str(), pattern.c_str()), RecursiveMatch(name.c_str(), pattern.c_str()))
        << '"' << name << "\" \"" << pattern << '"';
  }
}

// Names are used as patterns: one of many stars against a long name once took
// longer than anyone would wait.
TEST(ZipViewerMatch, ManyStarsAgainstALongName) {
  std::string stars;
  for (int i = 0; i < 40; ++i) stars += "*a";
  const std::string name(250, 'a');
  const TStringList unmatched = Patterns({stars + "b"});
  const TStringList matched = Patterns({stars + "*"});
  EXPECT_FALSE(TMyZIP::IsOnTheList(name, &unmatched));
  EXPECT_TRUE(TMyZIP::IsOnTheList(name, &matched));
}

TEST(ZipViewerSort, NamesCompareAsUnsignedBytesShorterFirst) {
  TZipDirectory a, b, c;
  auto name = [](TZipDirectory& d, const std::string& text) {
    text.copy(d.FileName, text.size());
    d.FileNameLength = static_cast<uint16_t>(text.size());
  };
  name(a, "tune/x");
  name(b, "tune/x.info");
  name(c, "tune/\xE9");
  EXPECT_LT(CompareDirectories(a, b), 0);
  EXPECT_GT(CompareDirectories(c, b), 0);
  EXPECT_EQ(CompareDirectories(a, a), 0);
}

TEST(ZipViewerExtract, WritesMatchingEntriesInNameOrder) {
  std::string bytes = MakeZipImage({{"tune/x.info", "info"}, {"geometry/car.pkg", "", false}, {"tune/x", "x", false}});
  // Flags 0x480A on the first entry, local and central.
  const size_t central = bytes.size() - 22 - (46 + 11) - (46 + 16) - (46 + 6);
  PatchU16(bytes, 6, 0x480A);
  PatchU16(bytes, central + 8, 0x480A);
  const auto archive = MemoryStreamOf(bytes);
  TMyZIP zip;
  ASSERT_TRUE(zip.Open(archive.get()));

  TMemoryStream image;
  const TStringList all = Patterns({"*"});
  ASSERT_TRUE(zip.Extract(&all, &image));
  EXPECT_EQ(Names(zip), (std::vector<std::string>{"geometry/car.pkg", "tune/x", "tune/x.info"}));
  EXPECT_EQ(HeaderNames(zip), Names(zip));
  TempDir dir;
  image.SaveToFile(dir.File("image.zip"));
  EXPECT_TRUE(UnzipTestPasses(dir.File("image.zip")));
  EXPECT_EQ(ReadEntryNames(dir.File("image.zip")), Names(zip));
  EXPECT_EQ(ReadArchiveEntries(dir.File("image.zip"))["geometry/car.pkg"], "");

  TMyZIP written;
  ASSERT_TRUE(written.Open(&image));
  // The data-descriptor bit and the high byte are cleared, but for bit 11 (UTF-8 names).
  EXPECT_EQ(written.FileDirectories[2]->Flags, 0x0802);
  EXPECT_EQ(written.FileHeaders[2]->Flags, 0x0802);

  const TStringList empty;
  for (const TStringList* patterns : {static_cast<const TStringList*>(nullptr), &empty}) {
    TMemoryStream nothing;
    ASSERT_TRUE(zip.Extract(patterns, &nothing));
    EXPECT_EQ(nothing.Size(), 22);
  }
  EXPECT_FALSE(zip.Extract(&all, static_cast<TStream*>(nullptr)));
}

using StoredEntries = std::vector<std::pair<std::string, std::string>>;

// What the matching of every entry name against the patterns selects from
// the lists as they stand: name and stored bytes, in list order.
StoredEntries Scanned(const TMyZIP& zip, const std::string& archive, const TStringList* patterns, bool wanted) {
  StoredEntries selected;
  for (const auto& header : zip.FileHeaders)
    if (TMyZIP::IsOnTheList(header->FileName, patterns) == wanted)
      selected.emplace_back(header->Name(), archive.substr(header->DataOffset, header->CompressedSize));
  return selected;
}

StoredEntries Extracted(TMyZIP& zip, const std::vector<std::string>& patterns) {
  const TStringList list = Patterns(patterns);
  TMemoryStream image;
  zip.Extract(&list, &image);
  return ReadStoredEntries(BytesOf(image));
}

// Extraction and deletion select exactly the entries that matching each
// name selects, whether the patterns are looked up by name or matched.
TEST(ZipViewerExtract, SelectsWhatMatchingEveryNameSelects) {
  const std::string long300 = "tune/" + std::string(295, 'l');
  const std::string archive = MakeZipImage({
      {"tune/b.txt", "b1", false},
      {"texture/c.tex", "c", false},
      {"Tune/B.TXT", "b2", false},  // the same name once held in lower case
      {"texture/\xC9.tex", "E", false},
      {"tune/b.txt", "b3", false},
      {"texture/\xE9.tex", "e", false},
      {long300, "long", false},
      {"tune/a.txt", "a", false},
      {std::string("tune/z\0z.txt", 12), "zero", false},  // compared up to its zero byte
      {"tune/a", "short a", false},
  });
  const auto stream = MemoryStreamOf(archive);
  TMyZIP zip;
  ASSERT_TRUE(zip.Open(stream.get()));
  const std::vector<std::vector<std::string>> cases = {
      {"tune/b.txt"},
      {"TUNE/B.TXT", "texture/C.tex"},
      {"texture/\xE9.TEX"},  // ASCII letters only ignore case
      {long300.substr(0, 255)},
      {long300},
      {std::string(256, 'a')},
      {std::string("tune/a.txt\0", 11) + std::string(250, 'x')},  // too long, however it ends
      {std::string("tune/a.txt\0zzz", 14)},
      {std::string("tune/a\0*", 8)},
      {"tune/z"},
      {"tune/a.txt", "tune/a.txt", "tune/a"},
      {"tune/a.txt", "texture/*.tex"},
      {"TUNE/?.TXT"},
      {"absent", "tune/b.txt*"},
      {""},
      {},
  };
  for (const bool reopened : {true, false}) {
    for (const auto& patterns : cases) {
      if (reopened) {
        ASSERT_TRUE(zip.Open(stream.get()));
      }
      const TStringList list = Patterns(patterns);
      TMemoryStream image, rest;
      ASSERT_TRUE(zip.Extract(&list, &image));
      EXPECT_EQ(ReadStoredEntries(BytesOf(image)), Scanned(zip, archive, &list, true)) << patterns.size();
      ASSERT_TRUE(zip.DeleteEntries(&list, rest));
      EXPECT_EQ(ReadStoredEntries(BytesOf(rest)), Scanned(zip, archive, &list, false)) << patterns.size();
    }
  }
  EXPECT_EQ(Extracted(zip, {"tune/b.txt"}), (StoredEntries{{"tune/b.txt", "b1"}, {"tune/b.txt", "b2"}, {"tune/b.txt", "b3"}}));
}

// Whatever replaced or reordered the lists since the last extraction, the
// next one finds the records that are there now.
TEST(ZipViewerExtract, LookupsFollowReopensAndReorderedLists) {
  const auto first = MemoryStreamOf(MakeZipImage({{"b.txt", "first b", false}, {"a.txt", "first a", false}}));
  const auto second = MemoryStreamOf(MakeZipImage({{"c.txt", "second c", false}, {"b.txt", "second b", false}}));
  TMyZIP zip;
  ASSERT_TRUE(zip.Open(first.get()));
  EXPECT_EQ(Extracted(zip, {"b.txt"}), (StoredEntries{{"b.txt", "first b"}}));
  ASSERT_TRUE(zip.Open(second.get()));
  EXPECT_EQ(Extracted(zip, {"b.txt"}), (StoredEntries{{"b.txt", "second b"}}));
  EXPECT_EQ(Extracted(zip, {"a.txt"}), StoredEntries{});

  // A copy of the last pair appended to the lists: out of order, sorted again.
  zip.FileHeaders.push_back(std::make_unique<TZipFileHeader>(*zip.FileHeaders.front()));
  zip.FileDirectories.push_back(std::make_unique<TZipDirectory>(*zip.FileDirectories.front()));
  EXPECT_EQ(Extracted(zip, {"c.txt"}), (StoredEntries{{"c.txt", "second c"}}));
  EXPECT_EQ(Names(zip), (std::vector<std::string>{"b.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(Extracted(zip, {"B.TXT"}), (StoredEntries{{"b.txt", "second b"}, {"b.txt", "second b"}}));
}

// A walk by position that extracts on its way sees the records of the open,
// in name order from the first extraction on, each at its address.
TEST(ZipViewerExtract, AWalkThatExtractsSeesTheSameRecords) {
  const auto stream = MemoryStreamOf(MakeZipImage({{"c", "c"}, {"a", "a"}, {"d", "d"}, {"b", "b"}}));
  TMyZIP zip;
  ASSERT_TRUE(zip.Open(stream.get()));
  const std::set<const TZipDirectory*> records = [&] {
    std::set<const TZipDirectory*> opened;
    for (const auto& entry : zip.FileDirectories) opened.insert(entry.get());
    return opened;
  }();
  std::vector<std::string> walked;
  for (size_t i = 0; i < zip.FileDirectories.size(); ++i) {
    const TZipDirectory* entry = zip.FileDirectories[i].get();
    EXPECT_EQ(records.count(entry), 1u);
    walked.emplace_back(entry->Name());
    EXPECT_EQ(Extracted(zip, {walked.back()}).size(), 1u);
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"c", "b", "c", "d"}));
}

TEST(ZipViewerMerge, ReplacesAndAddsAndKeepsOtherEntriesRaw) {
  TempDir dir;
  WriteArchive(dir.File("car.ar"), {{"tune/a.txt", std::string(400, 'a')},
                                    {"texture/t.tex", std::string(5000, 't')},
                                    {"geometry/g.pkg", std::string(700, 'g'), false}});
  const auto package = MemoryStreamOf(MakeZipImage({{"tune/a.txt", "new a"}, {"tune/b.txt", "b"}}));
  TMyZIP zip;
  ASSERT_TRUE(zip.Open(dir.File("car.ar")));
  {
    TFileStream merged(dir.File("merged.ar"), fmCreate);
    ASSERT_TRUE(zip.Add(package.get(), &merged));
  }
  EXPECT_TRUE(UnzipTestPasses(dir.File("merged.ar")));
  EXPECT_EQ(ReadEntryNames(dir.File("merged.ar")),
            (std::vector<std::string>{"geometry/g.pkg", "texture/t.tex", "tune/a.txt", "tune/b.txt"}));
  EXPECT_EQ(ReadArchiveEntries(dir.File("merged.ar"))["tune/a.txt"], "new a");
  const auto before = ReadCompressedEntries(dir.File("car.ar"));
  const auto after = ReadCompressedEntries(dir.File("merged.ar"));
  EXPECT_EQ(after.at("texture/t.tex"), before.at("texture/t.tex"));
  EXPECT_EQ(after.at("geometry/g.pkg"), before.at("geometry/g.pkg"));
}

// A source whose local header no longer stands where the directory was read
// (its signature or name changed since) is not copied from.
TEST(ZipViewerWrite, ACopyRefusesASourceWhoseLocalHeaderChanged) {
  const std::string good = MakeZipImage({{"a.txt", "aaa", false}, {"b.txt", "bee", false}});
  const std::pair<const char*, size_t> changes[] = {{"signature", 30 + 5 + 3}, {"name", 30 + 5 + 3 + 30}};
  for (const auto& [what, at] : changes) {
    const auto stream = MemoryStreamOf(good);
    TMyZIP zip;
    ASSERT_TRUE(zip.Open(stream.get()));
    stream->Memory()[at] ^= 0x01;  // in b.txt's local header
    const TStringList all = Patterns({"*"});
    TMemoryStream image;
    EXPECT_THROW(zip.Extract(&all, &image), EZipRefused) << what;
  }
}

// Every read of damaged data ends in a clear result: a shorter list, or a read error.
TEST(ZipViewerDamage, TruncationsAndLyingFieldsStayInsideTheData) {
  const std::string good = MakeZipImage({{"a.txt", std::string(200, 'a')}, {"b.txt", "bee", false}},
                                        ZipImageOptions{true, false});
  std::vector<std::pair<std::string, bool>> damaged;  // bytes, whether the directory still reads whole
  for (size_t size = 0; size < good.size(); ++size) damaged.push_back({good.substr(0, size), false});
  const size_t end = good.size() - 22;
  const size_t firstCentral = good.size() - 22 - 2 * (46 + 5 + 9);
  const struct {
    size_t at;
    uint32_t value;
    bool complete;
  } lies[] = {
      {end + 16, 0xFFFFFF00, false},           // directory offset past the end
      {firstCentral + 20, 0x7FFFFFFF, true},   // compressed size past the end
      {firstCentral + 42, 0x7FFFFFFF, false},  // local header offset past the end
      {firstCentral + 28, 0xFFFF012C, false},  // name length 300, extra 0xFFFF
  };
  for (const auto& lie : lies) PatchU32(damaged.emplace_back(good, lie.complete).first, lie.at, lie.value);

  // What a copy writes is a whole archive of the entries listed, each as it was; or a read error.
  const std::map<std::string, std::string> original = {{"a.txt", std::string(200, 'a')}, {"b.txt", "bee"}};
  const TStringList all = Patterns({"*"});
  for (const auto& [bytes, complete] : damaged) {
    const auto stream = MemoryStreamOf(bytes);
    TMyZIP zip;
    ASSERT_TRUE(zip.Open(stream.get()));
    EXPECT_EQ(zip.DirectoryComplete(), complete) << bytes.size();
    EXPECT_EQ(zip.FileHeaders.size(), zip.FileDirectories.size());
    std::map<std::string, std::string> listed;
    for (const std::string& name : Names(zip)) listed[name] = original.at(name);

    TMemoryStream image;
    try {
      EXPECT_TRUE(zip.Extract(&all, &image));
      EXPECT_EQ(ReadImageEntries(BytesOf(image)), listed) << bytes.size();
    } catch (const EReadError&) {
    }
    const auto package = MemoryStreamOf(MakeZipImage({{"a.txt", "new"}}));
    TMemoryStream merged;
    try {
      EXPECT_TRUE(zip.Add(package.get(), &merged));
      auto expected = listed;
      expected["a.txt"] = "new";
      EXPECT_EQ(ReadImageEntries(BytesOf(merged)), expected) << bytes.size();
    } catch (const EReadError&) {
    }
  }
}

// A stream of a head, a gap of zero bytes and a tail: an archive of more than
// 4 GB without the memory.
class GappedStream : public TStream {
public:
  GappedStream(std::string head, int64_t gap, std::string tail)
      : head_(std::move(head)), gap_(gap), tail_(std::move(tail)) {}
  int64_t Read(void* buffer, int64_t count) override {
    auto* out = static_cast<char*>(buffer);
    const int64_t n = std::clamp<int64_t>(Size() - position_, 0, count);
    for (int64_t done = 0; done < n;) {
      const int64_t at = position_ + done;
      const int64_t tailStart = static_cast<int64_t>(head_.size()) + gap_;
      int64_t run;
      if (at < static_cast<int64_t>(head_.size())) {
        run = std::min<int64_t>(n - done, static_cast<int64_t>(head_.size()) - at);
        std::memcpy(out + done, head_.data() + at, static_cast<size_t>(run));
      } else if (at < tailStart) {
        run = std::min<int64_t>(n - done, tailStart - at);
        std::memset(out + done, 0, static_cast<size_t>(run));
      } else {
        run = n - done;
        std::memcpy(out + done, tail_.data() + (at - tailStart), static_cast<size_t>(run));
      }
      done += run;
    }
    position_ += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    position_ = std::max<int64_t>(0, (origin == soBeginning ? 0 : origin == soCurrent ? position_ : Size()) + offset);
    return position_;
  }
  int64_t Size() override { return static_cast<int64_t>(head_.size() + tail_.size()) + gap_; }
  void SetSize(int64_t) override {}

private:
  std::string head_;
  int64_t gap_;
  std::string tail_;
  int64_t position_ = 0;
};

// Takes any number of bytes and keeps none of them.
class SinkStream : public TStream {
public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t count) override {
    size_ = std::max(size_, position_ += count);
    return count;
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    position_ = std::max<int64_t>(0, (origin == soBeginning ? 0 : origin == soCurrent ? position_ : size_) + offset);
    return position_;
  }
  void SetSize(int64_t size) override { size_ = size; }

private:
  int64_t position_ = 0;
  int64_t size_ = 0;
};

// An archive of a stored entry "a" whose data holds the central directory
// and fills the gap, then "b.txt" with its local header at bHeader.
std::unique_ptr<GappedStream> ArchiveWithLocalHeaderAt(int64_t bHeader) {
  const std::string image = MakeZipImage({{"a", "", false}, {"b.txt", "bee", false}});
  const size_t b = 31, central = b + 38, end = central + 47 + 51;
  std::string head = image.substr(0, b) + image.substr(central, end - central);
  std::string tail = image.substr(b, central - b) + image.substr(end);
  const auto aData = static_cast<uint32_t>(bHeader - 31);
  for (const size_t at : {18, 22, 31 + 20, 31 + 24}) PatchU32(head, at, aData);  // a's sizes, local and central
  PatchU32(head, 31 + 47 + 42, static_cast<uint32_t>(bHeader));  // b's local header offset
  PatchU32(tail, tail.size() - 6, 31);                            // the central directory's
  return std::make_unique<GappedStream>(head, bHeader - static_cast<int64_t>(head.size()), tail);
}

// Offsets are 32 bits wide: data that would start past 4 GB is not reached
// by wrapping its offset.
TEST(ZipViewerLimits, DataPast4GBIsNeitherReadNorWritten) {
  constexpr int64_t k4GB = int64_t{1} << 32;
  // Read: b's data starts 24 bytes past 4 GB.
  const auto past = ArchiveWithLocalHeaderAt(k4GB - 11);
  TMyZIP zip;
  ASSERT_TRUE(zip.Open(past.get()));
  EXPECT_EQ(Names(zip), std::vector<std::string>{"a"});
  EXPECT_FALSE(zip.DirectoryComplete());

  // Written: a merged entry of 60 bytes before b pushes b's data past 4 GB.
  const auto below = ArchiveWithLocalHeaderAt(k4GB - 101);
  ASSERT_TRUE(zip.Open(below.get()));
  ASSERT_TRUE(zip.DirectoryComplete());
  const auto package = MemoryStreamOf(MakeZipImage({{"a0", std::string(58, 'x'), false}}));
  SinkStream merged;
  EXPECT_THROW(zip.Add(package.get(), &merged), EZipRefused);
}

}  // namespace
