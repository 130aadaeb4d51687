/*
 * Runs TEX files built in memory through LoadTex and checks the sizes, the pixels and the memory
 * it asks for. Decode makes the round trip for most tests: it writes the bytes into a temporary
 * directory, loads them and copies the outcome into a Decoded. The global new and delete operators
 * are replaced for the whole test program, yet they count bytes only while watching is set, which
 * the allocation test does around its call of LoadTex.
 */
#include "model/TexReader.h"
#include "support/TempDir.h"
#include "support/TexFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

// Bytes requested from operator new while a decoding is watched.
bool watching = false;
// A running total that deletes do not lower, so a buffer freed before the next one is made still
// counts. It has to be set to 0 before watching is turned on.
size_t requested = 0;

void* Allocate(size_t size) {
  if (watching) requested += size;
  // malloc may answer a request for 0 bytes with null, which would look like a failure, so at
  // least 1 byte is asked for.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
// Newer GoogleTest allocates with the nothrow forms, which must pair with the deletes below too.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  // The function is noexcept, so a bad_alloc that got out of it would end the program.
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }

namespace {

using Bytes = std::vector<uint8_t>;

struct Decoded {
  bool loaded = false;
  int width = -1;
  int height = -1;
  Bytes pixels;
};

Decoded Decode(const std::string& file) {
  TempDir dir;
  WriteWholeFile(dir.File("t.tex"), file);
  Decoded result;
  const std::unique_ptr<uint8_t[]> pixels = LoadTex(dir.File("t.tex"), &result.width, &result.height);
  result.loaded = pixels != nullptr;
  // An image of width or height 0 has a buffer but no bytes to copy, so loaded is what tells it
  // from a refused file.
  if (pixels) result.pixels.assign(pixels.get(), pixels.get() + 4 * result.width * result.height);
  return result;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(LoadTex, DecodesThePixelLayouts) {
  std::vector<std::array<uint8_t, 4>> palette(6);
  // Palette entries come out with their first and third bytes swapped: {10, 20, 30, 40} gives the
  // pixel 30, 20, 10, 40. Direct colours keep their order, and three-byte pixels gain an alpha of
  // 255.
  palette[5] = {10, 20, 30, 40};
  const std::string paletteData = TexPaletteData(palette, {5, 5});
  const struct {
    const char* name;
    std::string file;
    int width, height;
    Bytes pixels;
  } cases[] = {
      {"palette 1", TexFile(2, 1, kTexPalette, paletteData), 2, 1, {30, 20, 10, 40, 30, 20, 10, 40}},
      {"palette 14", TexFile(2, 1, kTexPalette14, paletteData), 2, 1, {30, 20, 10, 40, 30, 20, 10, 40}},
      {"rgba 18", TexFile(1, 1, kTexRGBA, Text({1, 2, 3, 4})), 1, 1, {1, 2, 3, 4}},
      {"rgb 0", TexFile(1, 1, kTexRGB, Text({1, 2, 3})), 1, 1, {1, 2, 3, 255}},
      {"rgb 7", TexFile(2, 1, 7, Text({1, 2, 3, 4, 5, 6})), 2, 1, {1, 2, 3, 255, 4, 5, 6, 255}},
      {"gap ignored", TexFile(1, 1, kTexRGBA, Text({1, 2, 3, 4}), 0xEE), 1, 1, {1, 2, 3, 4}},
      {"rows in file order", TexFile(1, 2, kTexRGBA, Text({1, 2, 3, 4, 5, 6, 7, 8})), 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"width 0", TexFile(0, 9, kTexRGBA, ""), 0, 9, {}},
      {"height 0", TexFile(9, 0, kTexPalette, ""), 9, 0, {}},
  };
  for (const auto& c : cases) {
    const Decoded decoded = Decode(c.file);
    EXPECT_TRUE(decoded.loaded) << c.name;
    EXPECT_EQ(decoded.width, c.width) << c.name;
    EXPECT_EQ(decoded.height, c.height) << c.name;
    EXPECT_EQ(decoded.pixels, c.pixels) << c.name;
  }
}

// Indices and pixels share the output buffer: an image of 5 x 4 pixels, each
// of its own palette entry and alpha, comes out whole.
TEST(LoadTex, PaletteImagesDecodeEveryPixelInTheirOneBuffer) {
  std::vector<std::array<uint8_t, 4>> palette(256);
  for (size_t k = 0; k < palette.size(); ++k)
    palette[k] = {static_cast<uint8_t>(k), static_cast<uint8_t>(k + 1), static_cast<uint8_t>(k + 2),
                  static_cast<uint8_t>(255 - k)};
  std::vector<uint8_t> indices;
  Bytes expected;
  for (int i = 0; i < 20; ++i) {
    // 53 is odd, so the 20 indices stay distinct after wrapping at 256: 7, 60, 113, 166, 219, 16
    // and so on. Entry 7 is {7, 8, 9, 248} and must give 9, 8, 7, 248; an index overwritten before
    // it was read would give another colour.
    indices.push_back(static_cast<uint8_t>(i * 53 + 7));
    const auto& entry = palette[indices.back()];
    expected.insert(expected.end(), {entry[2], entry[1], entry[0], entry[3]});
  }
  for (const uint16_t type : {kTexPalette, kTexPalette14}) {
    const Decoded decoded = Decode(TexFile(5, 4, type, TexPaletteData(palette, indices)));
    ASSERT_TRUE(decoded.loaded);
    EXPECT_EQ(decoded.pixels, expected) << "type " << type;
  }
}

TEST(LoadTex, ShortFilesFillWith255OrZero) {
  std::vector<std::array<uint8_t, 4>> palette(2);
  palette[1] = {10, 20, 30, 40};
  // The palette fills 1024 bytes ahead of the three indices. Cut to 1025 bytes, the file keeps one
  // index: pixel 0 uses entry 1 and the other two fall to entry 0, which is all zero.
  const std::string paletteData = TexPaletteData(palette, {1, 1, 1});
  const struct {
    const char* name;
    std::string file;
    Bytes pixels;
  } cases[] = {
      {"rgba", TexFile(2, 1, kTexRGBA, Text({1, 2, 3, 4, 5, 6})), {1, 2, 3, 4, 5, 6, 255, 255}},
      {"rgb", TexFile(3, 1, 0, Text({1, 2, 3, 4})), {1, 2, 3, 255, 4, 255, 255, 255, 255, 255, 255, 255}},
      // Missing index bytes are index 0, missing palette bytes are 0.
      {"indices", TexFile(3, 1, kTexPalette, paletteData.substr(0, 1024 + 1)), {30, 20, 10, 40, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"palette", TexFile(1, 1, kTexPalette, paletteData.substr(0, 6)), {0, 0, 0, 0}},
      {"header only", TexFile(1, 1, kTexRGBA, ""), {255, 255, 255, 255}},
  };
  for (const auto& c : cases) {
    const Decoded decoded = Decode(c.file);
    ASSERT_TRUE(decoded.loaded) << c.name;
    EXPECT_EQ(decoded.pixels, c.pixels) << c.name;
  }
  const Decoded cut = Decode(TexFile(4, 4, kTexRGBA, "").substr(0, 3));
  EXPECT_TRUE(cut.loaded);
  EXPECT_EQ(cut.width * cut.height * 4, static_cast<int>(cut.pixels.size()));
}

// The pixels are decoded in the output buffer itself: besides it only a few
// small blocks (the file stream) are allocated, whatever the image's size.
TEST(LoadTex, AllocatesNothingSizedByTheImageButItsOutput) {
  constexpr int kSide = 512;
  constexpr size_t kOutput = size_t{kSide} * kSide * 4;
  TempDir dir;
  for (uint16_t type : {kTexPalette, kTexRGB, kTexRGBA}) {
    for (const bool complete : {true, false}) {
      const std::string file = TexFilled(kSide, kSide, type, {1, 2, 3, 4});
      WriteWholeFile(dir.File("t.tex"), complete ? file : file.substr(0, 14));
      int width = 0, height = 0;
      requested = 0;
      watching = true;
      const std::unique_ptr<uint8_t[]> pixels = LoadTex(dir.File("t.tex"), &width, &height);
      // Switched off before the assertions, whose own allocations would be added to the total.
      watching = false;
      ASSERT_NE(pixels, nullptr);
      EXPECT_GE(requested, kOutput);
      // The slack of 65536 bytes is less than a second buffer of even one byte per pixel, 512 *
      // 512 = 262144.
      EXPECT_LE(requested, kOutput + 64 * 1024) << "type " << type << (complete ? "" : ", header only");
    }
  }
}

TEST(LoadTex, RefusesHugeImagesAndMissingFiles) {
  const struct {
    uint16_t width, height;
    bool loaded;
  } cases[] = {{16384, 1, true}, {16385, 1, false}, {1, 16385, false}, {65535, 65535, false}};
  for (const auto& c : cases) {
    // The files hold no pixels, so the size in the header alone decides. 16384 is the longest side
    // accepted; 65535 x 65535 pixels of 4 bytes would need over 17 billion bytes, more than 32
    // bits can count.
    const Decoded decoded = Decode(TexFile(c.width, c.height, kTexRGBA, ""));
    EXPECT_EQ(decoded.loaded, c.loaded) << c.width << "x" << c.height;
  }
  int width = -1, height = -1;
  EXPECT_EQ(LoadTex("/nonexistent/t.tex", &width, &height), nullptr);
  // A file that cannot be opened leaves the caller's sizes as they were.
  EXPECT_EQ(width, -1);
  EXPECT_EQ(height, -1);
  TempDir dir;
  EXPECT_EQ(LoadTex(dir.Path(), &width, &height), nullptr);
}

}  // namespace
