#include "rtl/LittleEndian.h"
#include "rtl/Streams.h"
#include "support/ArchiveFixture.h"
#include "support/MemoryStream.h"
#include "support/TempDir.h"
#include "zipforge/ZipForge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <vector>

namespace {

void Add(TMemoryStream& image, bool create, int level, const std::string& name, const std::string& data) {
  const auto content = MemoryStreamOf(data);
  TZipForge zip;
  zip.OpenArchive(&image, create);
  zip.SetCompressionMode(level);
  zip.AddFromStream(name, *content, 0, 0, 0x20, 0);
  zip.CloseArchive();
}

std::string Extract(TStream& image, const std::string& name) {
  TMemoryStream out;
  TZipForge zip;
  zip.OpenArchive(&image, false);
  zip.ExtractToStream(name, out);
  zip.CloseArchive();
  return BytesOf(out);
}

TEST(ZipForge, WritesImagesThatUnzipAccepts) {
  TMemoryStream image;
  Add(image, true, 9, "Tune/Car.vehcarsim", std::string(1000, 'v'));
  Add(image, false, 0, "tiny.txt", "t");
  Add(image, false, 9, "empty", "");
  TempDir dir;
  image.SaveToFile(dir.File("package.zip"));
  EXPECT_TRUE(UnzipTestPasses(dir.File("package.zip")));
  EXPECT_EQ(ReadArchiveEntries(dir.File("package.zip")),
            (std::map<std::string, std::string>{
                {"Tune/Car.vehcarsim", std::string(1000, 'v')}, {"tiny.txt", "t"}, {"empty", ""}}));
  EXPECT_LT(ReadCompressedEntries(dir.File("package.zip"))["Tune/Car.vehcarsim"].size(), 100u);
  EXPECT_EQ(Extract(image, "tune/car.VEHCARSIM"), std::string(1000, 'v'));
  EXPECT_THROW(Extract(image, "absent"), EZipError);
}

// A damaged or hostile entry, or an image not held in memory, never passes as good data.
TEST(ZipForge, ExtractionChecksSizeAndCrc) {
  const std::string good = MakeZipImage({{"a.txt", std::string(300, 'a')}, {"s.txt", "stored", false}});
  const size_t central = good.size() - 22 - 2 * 51;
  const std::pair<size_t, uint32_t> lies[] = {
      {16, 0x12345678},  // CRC
      {24, 301},         // uncompressed size one byte long
      {24, 299},         // one byte short
      {24, 0xFFFFFFFF},  // far beyond what the data can hold
      {20, 0xFFFFFF},    // compressed size past the end
  };
  TempDir dir;
  WriteWholeFile(dir.File("good.zip"), good);
  std::vector<std::shared_ptr<TStream>> images = {
      MemoryStreamOf(good.substr(0, good.size() - 1)),
      std::make_shared<TFileStream>(dir.File("good.zip"), fmOpenRead),  // whole, but in a file stream
  };
  for (const auto& [field, value] : lies) {
    std::string bytes = good;
    PatchU32(bytes, central + field, value);
    images.push_back(MemoryStreamOf(bytes));
  }
  for (const auto& image : images) EXPECT_THROW(Extract(*image, "a.txt"), EZipError);
  EXPECT_EQ(Extract(*MemoryStreamOf(good), "s.txt"), "stored");
}

// The central entry of an image of the one entry name.
size_t SoleCentralEntry(const std::string& image, const std::string& name) {
  return image.size() - 22 - (46 + name.size());
}

// A memory stream that remembers the largest size it reached.
class PeakStream : public TMemoryStream {
public:
  int64_t Write(const void* buffer, int64_t count) override {
    const int64_t written = TMemoryStream::Write(buffer, count);
    peak = std::max(peak, Size());
    return written;
  }
  int64_t peak = 0;
};

// The largest size that the stream reached while the sole entry "z" of the
// image, its declared size changed, was extracted and refused; nothing of it
// stays in the stream.
int64_t PeakOfRefusedExtraction(const std::string& image, uint32_t declared) {
  std::string bytes = image;
  PatchU32(bytes, SoleCentralEntry(bytes, "z") + 24, declared);
  const auto lying = MemoryStreamOf(bytes);
  TZipForge zip;
  zip.OpenArchive(lying.get(), false);
  PeakStream out;
  EXPECT_THROW(zip.ExtractToStream("z", out), EZipError);
  EXPECT_EQ(out.Size(), 0);
  return out.peak;
}

// An entry that declares more than deflate can yield from data of its size is
// refused before anything is inflated; one that yields less than it declares
// fails after inflating, and what it yielded is cut off again.
TEST(ZipForge, DeclaredSizesBeyondTheDeflateRatioAreRefusedAtOnce) {
  const std::string zeros(1 << 20, '\0');
  const std::string good = MakeZipImage({{"z", zeros}});
  const size_t central = SoleCentralEntry(good, "z");
  const uint32_t utmost = LittleEndianU32(reinterpret_cast<const uint8_t*>(good.data() + central + 20)) * 1032 + 1032;  // deflate's largest ratio
  ASSERT_GT(utmost, zeros.size());
  for (const uint32_t declared : {utmost, utmost + 1})
    EXPECT_EQ(PeakOfRefusedExtraction(good, declared), declared == utmost ? static_cast<int64_t>(zeros.size()) : 0)
        << declared;
}

// An entry that inflates to more than it declares is refused once its
// output would pass the declared size: the stream never holds more.
TEST(ZipForge, InflatingPastTheDeclaredSizeStopsThere) {
  constexpr uint32_t kPiece = 256 * 1024;  // the pieces an entry is inflated in
  const std::string good = MakeZipImage({{"z", std::string(4 << 20, 'z')}});
  for (const uint32_t declared : {1000u, kPiece + 1000}) EXPECT_LE(PeakOfRefusedExtraction(good, declared), declared);
}

// Sets the address space limit to what the process uses now plus spare bytes.
bool LimitAddressSpace(rlim_t spare) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) {
      const rlimit limit{std::strtoull(line.c_str() + 7, nullptr, 10) * 1024 + spare, RLIM_INFINITY};
      return setrlimit(RLIMIT_AS, &limit) == 0;
    }
  return false;
}

// The exit code of extracting the honest image, then the lying one, with
// 256 MB of address space to spare: 0 when the first gives the data and the
// second fails as damaged.
[[noreturn]] void ExtractWithLittleMemory(const std::string& honest, const std::string& lying, const std::string& data) {
  if (!LimitAddressSpace(256 << 20)) std::_Exit(1);
  if (Extract(*MemoryStreamOf(honest), "big.tex") != data) std::_Exit(2);
  try {
    Extract(*MemoryStreamOf(lying), "big.tex");
  } catch (const EZipError&) {
    std::_Exit(0);
  } catch (const std::bad_alloc&) {
    std::_Exit(3);
  }
  std::_Exit(4);
}

// The memory an extraction takes follows what the data yields, not what the
// header declares: an entry of 5 MB that declares 4 GB fails as damaged where
// the same entry with its true size extracts.
TEST(ZipForge, ExtractionMemoryFollowsTheData) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's reservations exceed any address space limit";
#endif
  std::mt19937 random(5);
  std::string data(5 << 20, '\0');
  for (char& c : data) c = static_cast<char>(random());
  const std::string honest = MakeZipImage({{"big.tex", data}});
  std::string lying = honest;
  PatchU32(lying, SoleCentralEntry(lying, "big.tex") + 24, 0xFFFFFFFF);
  EXPECT_EXIT(ExtractWithLittleMemory(honest, lying, data), testing::ExitedWithCode(0), "");
}

// An encrypted entry is refused when it is the one extracted, and only then.
// An image holding one is not rewritten, as its flag would be lost.
TEST(ZipForge, OnlyTheEncryptedEntryIsRefused) {
  const std::string bytes = MakeZipImage(
      {{.name = "locked.tex", .data = std::string(300, 'l'), .encrypted = true}, {"open.tex", "open", false}});
  const auto image = MemoryStreamOf(bytes);
  EXPECT_EQ(Extract(*image, "open.tex"), "open");
  EXPECT_THROW(Extract(*image, "locked.tex"), EZipError);
  EXPECT_THROW(Add(*image, false, 0, "new.txt", "new"), EZipError);
  EXPECT_EQ(BytesOf(*image), bytes);
}

// An entry added with date-time 0 is stamped with the time of adding, in the
// DOS form (months from 1, seconds halved) that Python's zipfile reads back.
TEST(ZipForgeInterop, TheTimeOfAddingReadsBackInPython) {
  TMemoryStream image;
  const std::time_t before = std::time(nullptr);
  Add(image, true, 0, "now.txt", "now");
  const std::time_t after = std::time(nullptr);
  TempDir dir;
  image.SaveToFile(dir.File("now.zip"));
  const std::string command = "python3 -c 'import sys, zipfile; print(*zipfile.ZipFile(sys.argv[1]).infolist()[0].date_time)' '" +
                              dir.File("now.zip") + "' >'" + dir.File("stamp.txt") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::istringstream fields(ReadWholeFile(dir.File("stamp.txt")));
  std::tm stamp{};
  ASSERT_TRUE(fields >> stamp.tm_year >> stamp.tm_mon >> stamp.tm_mday >> stamp.tm_hour >> stamp.tm_min >> stamp.tm_sec);
  stamp.tm_year -= 1900;
  stamp.tm_mon -= 1;
  stamp.tm_isdst = -1;
  const std::time_t read = std::mktime(&stamp);
  EXPECT_GE(read, before - 1);  // an odd second reads as the even one before it
  EXPECT_LE(read, after);
}

}  // namespace
