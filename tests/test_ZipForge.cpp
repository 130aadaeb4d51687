#include "rtl/Streams.h"
#include "support/ArchiveFixture.h"
#include "support/MemoryStream.h"
#include "support/TempDir.h"
#include "zipforge/ZipForge.h"

#include <gtest/gtest.h>

namespace {

void Add(TMemoryStream& image, bool create, int level, const std::string& name, const std::string& data) {
  const auto content = MemoryStreamOf(data);
  TZipForge zip;
  zip.OpenArchive(&image, create);
  zip.SetCompressionMode(level);
  zip.AddFromStream(name, *content, 0, 0, 0x20, 0);
  zip.CloseArchive();
}

std::string Extract(TMemoryStream& image, const std::string& name) {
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

// A damaged or hostile entry never passes as good data.
TEST(ZipForge, ExtractionChecksSizeAndCrc) {
  const std::string good = MakeZipImage({{"a.txt", std::string(300, 'a')}, {"s.txt", "stored", false}});
  auto patched = [&](size_t centralField, uint32_t value) {
    std::string bytes = good;
    const size_t central = good.size() - 22 - 2 * 51;
    for (int i = 0; i < 4; ++i) bytes[central + centralField + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  const std::string cases[] = {
      patched(16, 0x12345678),  // CRC
      patched(24, 301),         // uncompressed size one byte long
      patched(24, 299),         // one byte short
      patched(24, 0xFFFFFFFF),  // far beyond what the data can hold
      patched(20, 0xFFFFFF),    // compressed size past the end
      good.substr(0, good.size() - 1),
  };
  for (const std::string& bytes : cases) {
    EXPECT_THROW(Extract(*MemoryStreamOf(bytes), "a.txt"), EZipError);
  }
  EXPECT_EQ(Extract(*MemoryStreamOf(good), "s.txt"), "stored");
}

}  // namespace
