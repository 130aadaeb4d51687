/*
 * Checks that TGA, TEX and JPEG textures decode to the expected RGBA bytes and that the temporary
 * file behind a decoding is new, private and gone afterwards. LoadTGA is tested directly on files
 * built byte by byte; the other tests go through a COpenGL renderer, by DecodeImage or, to look at
 * the file while it exists, by DecodeThroughFile. Pictures are compared as strings of four bytes a
 * pixel, buffer row 0 first, and an empty string stands for no picture. The Decoding fixture
 * points TMPDIR at a folder of its own before it makes the renderer, so a listing of that folder
 * shows what a decoding left, and it records the message boxes.
 */
#include "model/TexReader.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "support/DialogRecorder.h"
#include "support/EnvironmentScope.h"
#include "support/MemoryStream.h"
#include "support/ImageMagick.h"
#include "support/JpegFixture.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/TexFixture.h"
#include "support/TgaFixture.h"
#include "view/OpenGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A null pointer becomes an empty string, so a refused decoding compares equal to "" whatever
// width and height hold.
std::string Rgba(const unsigned char* pixels, int width, int height) {
  return pixels == nullptr ? std::string()
                           : std::string(reinterpret_cast<const char*>(pixels),
                                         static_cast<size_t>(width) * height * 4);
}

// Rows of an RGBA picture in the opposite order.
std::string Flipped(const std::string& rgba, int width, int height) {
  // Four bytes a pixel without padding, so row y starts at byte y * width * 4.
  const size_t row = static_cast<size_t>(width) * 4;
  std::string flipped;
  for (int y = height - 1; y >= 0; --y) flipped += rgba.substr(static_cast<size_t>(y) * row, row);
  return flipped;
}

// The picture with every alpha byte 255.
std::string Opaque(std::string rgba) {
  // Alpha is the fourth byte of each pixel: 3, 7, 11 and so on.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = '\xFF';
  return rgba;
}

// The string is built from a list of four characters, so a zero channel counts as a byte and does
// not end it.
std::string Px(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b), static_cast<char>(a)};
}

// The names in a folder, sorted.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // A directory iterator gives names in no fixed order; sorted, two listings can be compared with
  // ==.
  std::sort(names.begin(), names.end());
  return names;
}

// A renderer made while TMPDIR names a folder of its own.
class Decoding : public ::testing::Test {
protected:
  // Goes the way of a texture from an archive: bytes in memory, then DecodeImage. Both sizes are
  // read even when no pixels come back, so callers set them beforehand.
  std::string Decode(const std::string& bytes, int format, int* width, int* height) {
    auto stream = MemoryStreamOf(bytes);
    const auto pixels = renderer.DecodeImage(stream, width, height, format);
    return Rgba(pixels.get(), *width, *height);
  }
  // Holds only for tests that plant nothing in the temporary folder themselves; the others compare
  // listings taken before and after.
  bool NothingLeft() const { return Entries(temporary.Path()).empty(); }

  TempDir dir;
  TempDir temporary;
  // Members are made in the order of declaration and destroyed in reverse. The folder must come
  // before the variable that names it, and the variable before the renderer; moved below the
  // renderer, it would be set too late for the renderer's constructor.
  const EnvironmentScope tmpdir{"TMPDIR", temporary.Path()};
  DialogRecorder dialogs;
  COpenGL renderer;
};

// One input file for LoadTGA and what must come of it. The sizes and pixels count only where
// result is 0; refused cases fill them with zeros that nothing reads.
struct TgaCase {
  const char* name;
  std::string bytes;
  int result;
  int width, height;
  std::string rgba;  // buffer row 0 first
};

class LoadTGACases : public ::testing::TestWithParam<TgaCase> {};

TEST_P(LoadTGACases, DecodesOrRefuses) {
  const TgaCase& c = GetParam();
  TempDir dir;
  WriteWholeFile(dir.File("t.tga"), c.bytes);
  unsigned char* pixels = nullptr;
  // No case expects -7, so a value that LoadTGA leaves alone can be told from one that it writes.
  int width = -7, height = -7, depth = -7;
  EXPECT_EQ(LoadTGA(dir.File("t.tga"), &pixels, &width, &height, &depth), c.result);
  // Takes the array over before any return, so that it is freed with delete[] on each path.
  const std::unique_ptr<unsigned char[]> owned(pixels);
  // A refusal must hand out no array and leave the width as it was.
  if (c.result != 0) {
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(width, -7);
    return;
  }
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(height, c.height);
  // Needed beside the comparison of pixels: Rgba gives "" for null as well as for a picture of no
  // pixels, so a 0 by 5 picture would pass without an array.
  EXPECT_NE(pixels, nullptr);
  EXPECT_EQ(Rgba(pixels, width, height), c.rgba);
}

// Sets what the cases vary most; the other fields keep the defaults of TgaHeader.
TgaHeader Header(int type, int width, int height, int depth) {
  TgaHeader header;
  header.imageType = type;
  header.width = width;
  header.height = height;
  header.depth = depth;
  return header;
}

// Changes one int field, chosen by a pointer to member, in a copy of the header, so calls can be
// nested inside a case.
TgaHeader With(TgaHeader header, int TgaHeader::*field, int value) {
  header.*field = value;
  return header;
}

// TgaPixel takes red first while the file holds blue first, so this decodes to Px(3, 2, 1, 255).
// The alpha argument 0 has no place in 24 bits, and the decoder fills in 255.
const std::string kBlue = TgaPixel(3, 2, 1, 0, 24);  // stored as 1, 2, 3

// TGA rows fill the buffer from its last row up. In PacketsRunAcrossRows, a 2 by 2 picture, the
// run of three fills row 1 and the first pixel of row 0, and the raw pixel takes the rest of row
// 0. Missing bytes read as 255: in ShortFileReadsAs255 the second pixel has only its blue byte 5,
// giving Px(255, 255, 5, 255). A run longer than the picture, 128 pixels for one, stops at the
// last pixel. Refusals differ by code: -1 for the image type, -2 for a colour map or depth, -4 for
// a side of 16385.
INSTANTIATE_TEST_SUITE_P(
    Tga, LoadTGACases,
    ::testing::Values(
        TgaCase{"FirstStoredPixelLandsInTheLastRow",
                TgaHeaderBytes(Header(2, 1, 2, 24)) + kBlue + TgaPixel(9, 8, 7, 0, 24), 0, 1, 2,
                Px(9, 8, 7, 255) + Px(3, 2, 1, 255)},
        TgaCase{"ThirtyTwoBitsKeepAlpha",
                TgaHeaderBytes(Header(2, 2, 1, 32)) + TgaPixel(10, 20, 30, 40, 32) + TgaPixel(1, 2, 3, 0, 32),
                0, 2, 1, Px(10, 20, 30, 40) + Px(1, 2, 3, 0)},
        TgaCase{"TopLeftOriginBitIsIgnored",
                TgaHeaderBytes(With(Header(2, 1, 2, 24), &TgaHeader::descriptor, 0x20)) + kBlue +
                    TgaPixel(9, 8, 7, 0, 24),
                0, 1, 2, Px(9, 8, 7, 255) + Px(3, 2, 1, 255)},
        TgaCase{"IdFieldIsSkipped",
                TgaHeaderBytes(With(Header(2, 1, 1, 24), &TgaHeader::idLength, 3)) + "abc" + kBlue, 0,
                1, 1, Px(3, 2, 1, 255)},
        TgaCase{"ShortFileReadsAs255", TgaHeaderBytes(Header(2, 2, 1, 24)) + kBlue + "\x05", 0, 2, 1,
                Px(3, 2, 1, 255) + Px(255, 255, 5, 255)},
        // 0x82 writes one pixel three times, crossing from the last buffer row
        // into row 0; 0x00 is followed by one pixel.
        TgaCase{"PacketsRunAcrossRows",
                TgaHeaderBytes(Header(10, 2, 2, 24)) + TgaRun(3, kBlue) +
                    TgaRaw({TgaPixel(7, 7, 7, 0, 24)}),
                0, 2, 2, Px(3, 2, 1, 255) + Px(7, 7, 7, 255) + Px(3, 2, 1, 255) + Px(3, 2, 1, 255)},
        TgaCase{"RawPacketOfTwoAtThirtyTwoBits",
                TgaHeaderBytes(Header(10, 2, 1, 32)) +
                    TgaRaw({TgaPixel(1, 2, 3, 4, 32), TgaPixel(5, 6, 7, 8, 32)}),
                0, 2, 1, Px(1, 2, 3, 4) + Px(5, 6, 7, 8)},
        TgaCase{"RunLengthEndsAtRowZeroMidPacket",
                TgaHeaderBytes(Header(10, 1, 1, 24)) + TgaRun(128, kBlue), 0, 1, 1, Px(3, 2, 1, 255)},
        // Past the end of a short file every pixel is 255 in all four bytes.
        TgaCase{"HeaderOnly", TgaHeaderBytes(Header(2, 300, 200, 32)), 0, 300, 200,
                std::string(300 * 200 * 4, '\xFF')},
        TgaCase{"RunLengthHeaderOnly", TgaHeaderBytes(Header(10, 300, 200, 24)), 0, 300, 200,
                std::string(300 * 200 * 4, '\xFF')},
        TgaCase{"RunLengthCutInsideARawPacket",
                TgaHeaderBytes(Header(10, 3, 1, 24)) + "\x02" + kBlue + "\x05", 0, 3, 1,
                Px(3, 2, 1, 255) + Px(255, 255, 5, 255) + Px(255, 255, 255, 255)},
        TgaCase{"RunLengthCutAfterARun",
                TgaHeaderBytes(Header(10, 2, 2, 32)) + TgaRun(1, TgaPixel(1, 2, 3, 4, 32)), 0, 2, 2,
                Px(255, 255, 255, 255) + Px(255, 255, 255, 255) + Px(1, 2, 3, 4) + Px(255, 255, 255, 255)},
        // Files of more bytes than the reader takes in at once.
        TgaCase{"LargerThanTheReadBuffer", TgaImage(256, 160, NoisyPatternRGBA(256, 160)), 0, 256, 160,
                Opaque(NoisyPatternRGBA(256, 160))},
        TgaCase{"RunLengthLargerThanTheReadBuffer", TgaRunLengthImage(256, 160, NoisyPatternRGBA(256, 160)), 0, 256,
                160, NoisyPatternRGBA(256, 160)},
        TgaCase{"RunLengthOfWidthZeroEndsAtOnce", TgaHeaderBytes(Header(10, 0, 5, 24)), 0, 0, 5, ""},
        TgaCase{"RunLengthOfHeightZeroEndsAtOnce", TgaHeaderBytes(Header(10, 4, 0, 32)), 0, 4, 0, ""},
        TgaCase{"ImageType1", TgaHeaderBytes(Header(1, 1, 1, 24)) + kBlue, -1, 0, 0, ""},
        TgaCase{"ColourMapType1",
                TgaHeaderBytes(With(Header(2, 1, 1, 24), &TgaHeader::colourMapType, 1)) + kBlue, -2, 0,
                0, ""},
        TgaCase{"Depth16", TgaHeaderBytes(Header(2, 1, 1, 16)) + "\x01\x02", -2, 0, 0, ""},
        TgaCase{"WiderThanAnyTexture", TgaHeaderBytes(Header(10, 16385, 1, 24)), -4, 0, 0, ""},
        TgaCase{"TallerThanAnyTexture", TgaHeaderBytes(Header(2, 1, 16385, 24)), -4, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be found has a code of its own, apart from those for a header that is
// refused.
TEST(LoadTGA, MissingFileIsMinus3) {
  TempDir dir;
  unsigned char* pixels = nullptr;
  int width = 0, height = 0, depth = 0;
  EXPECT_EQ(LoadTGA(dir.File("absent.tga"), &pixels, &width, &height, &depth), -3);
}

// The comparison ends with the shorter string, and an empty one gives 0, so callers must check the
// lengths first.
int LargestDifference(const std::string& a, const std::string& b) {
  int worst = 0;
  // The casts matter where char is signed: bytes 255 and 1 would otherwise be -1 and 1 and differ
  // by 2 instead of 254.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    worst = std::max(worst, std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i])));
  return worst;
}

// The sides differ, so swapped sizes show, and neither is a multiple of 8 (37 = 4 * 8 + 5, 21 = 2
// * 8 + 5), so JPEG blocks at the edges are only partly used.
constexpr int kPictureWidth = 37, kPictureHeight = 21;

struct ImageMagickCase {
  const char* name;
  const char* extension;
  int format;
  // Called inside the test, once its folder exists; false means that the file could not be written
  // and ends the test.
  std::function<bool(const std::string& file)> write;
  bool topDown;   // a TGA file that stores its top row first
  int tolerance;  // largest difference per byte
};

// The pattern written by ImageMagick with the options.
std::function<bool(const std::string&)> Written(std::vector<std::string> options, bool alpha) {
  // Captured by value, because the function is kept in the case and called long after Written has
  // returned.
  return [options, alpha](const std::string& file) {
    return WriteImage(file, kPictureWidth, kPictureHeight, PatternRGBA(kPictureWidth, kPictureHeight), alpha,
                      options);
  };
}

// The pattern's bytes taken as CMYK samples, stored the Adobe way.
std::function<bool(const std::string&)> InAdobeInk(JpegInk ink) {
  // The pattern has four bytes a pixel, which serve here as the four ink components; the last
  // argument asks for the marker.
  return [ink](const std::string& file) {
    WriteWholeFile(file, FourComponentJpeg(kPictureWidth, kPictureHeight,
                                           PatternRGBA(kPictureWidth, kPictureHeight), ink, true));
    return true;
  };
}

// GoogleTest finds this by the type's namespace and prints the case's name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const ImageMagickCase& c, std::ostream* out) { *out << c.name; }

// Decoding is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class AgainstImageMagick : public Decoding, public ::testing::WithParamInterface<ImageMagickCase> {};

TEST_P(AgainstImageMagick, SamePixels) {
  const ImageMagickCase& c = GetParam();
  const std::string file = dir.File(std::string("picture.") + c.extension);
  ASSERT_TRUE(c.write(file));
  const std::string bytes = ReadWholeFile(file);
  if (c.format == kTextureTGA) {
    // The descriptor is the last byte of the 18-byte TGA header, so index 17 must exist before it
    // is read.
    ASSERT_GT(bytes.size(), 18u);
    // Bit 0x20 set means top row first. If ImageMagick had not followed the -orient option, the
    // flip below would be applied to the wrong files.
    ASSERT_EQ((bytes[17] & 0x20) != 0, c.topDown) << "the origin the file gives";
  }
  // The reference is ImageMagick's reading of the same file and not the pattern itself, so what
  // JPEG compression loses does not count against the tolerance.
  const std::string reference = ReadImageRGBA(file);
  ASSERT_EQ(reference.size(), static_cast<size_t>(kPictureWidth) * kPictureHeight * 4);

  int width = 0, height = 0;
  const std::string decoded = Decode(bytes, c.format, &width, &height);
  ASSERT_EQ(width, kPictureWidth);
  ASSERT_EQ(height, kPictureHeight);
  // The decoder ignores the origin bit: a file stored top row first comes out flipped.
  const std::string expected = c.topDown ? Flipped(reference, width, height) : reference;
  // LargestDifference would pass over missing or extra bytes at the end.
  ASSERT_EQ(decoded.size(), expected.size());
  EXPECT_LE(LargestDifference(decoded, expected), c.tolerance);
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_TRUE(NothingLeft());
}

// ImageMagick 6 stores TGA files bottom row first unless told otherwise and
// ImageMagick 7 top row first, so every TGA case names its origin. For CMYK
// ImageMagick writes YCCK with the Adobe marker; Adobe CMYK without the
// conversion is written through libjpeg.
INSTANTIATE_TEST_SUITE_P(
    Files, AgainstImageMagick,
    ::testing::Values(
        ImageMagickCase{"Tga24", "tga", kTextureTGA, Written({"-orient", "BottomLeft", "-compress", "None"}, false), false, 0},
        ImageMagickCase{"Tga32", "tga", kTextureTGA, Written({"-orient", "BottomLeft", "-compress", "None"}, true), false, 0},
        ImageMagickCase{"Tga24RunLength", "tga", kTextureTGA, Written({"-orient", "BottomLeft", "-compress", "RLE"}, false), false, 0},
        ImageMagickCase{"Tga32RunLength", "tga", kTextureTGA, Written({"-orient", "BottomLeft", "-compress", "RLE"}, true), false, 0},
        ImageMagickCase{"Tga24TopLeft", "tga", kTextureTGA, Written({"-orient", "TopLeft", "-compress", "None"}, false), true, 0},
        ImageMagickCase{"Tga32TopLeft", "tga", kTextureTGA, Written({"-orient", "TopLeft", "-compress", "None"}, true), true, 0},
        ImageMagickCase{"Tga24RunLengthTopLeft", "tga", kTextureTGA, Written({"-orient", "TopLeft", "-compress", "RLE"}, false), true, 0},
        ImageMagickCase{"Tga32RunLengthTopLeft", "tga", kTextureTGA, Written({"-orient", "TopLeft", "-compress", "RLE"}, true), true, 0},
        ImageMagickCase{"Jpeg", "jpg", kTextureJPEG, Written({"-quality", "90"}, false), false, 3},
        ImageMagickCase{"JpegGrey", "jpg", kTextureJPEG, Written({"-colorspace", "Gray"}, false), false, 3},
        ImageMagickCase{"JpegProgressive", "jpg", kTextureJPEG, Written({"-interlace", "JPEG"}, false), false, 3},
        ImageMagickCase{"JpegCmyk", "jpg", kTextureJPEG, Written({"-colorspace", "CMYK"}, false), false, 3},
        ImageMagickCase{"JpegCmykProgressive", "jpg", kTextureJPEG, Written({"-colorspace", "CMYK", "-interlace", "JPEG"}, false), false, 3},
        ImageMagickCase{"JpegAdobeCmyk", "jpg", kTextureJPEG, InAdobeInk(JpegInk::Cmyk), false, 3},
        ImageMagickCase{"JpegAdobeYcck", "jpg", kTextureJPEG, InAdobeInk(JpegInk::Ycck), false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Adobe CMYK is inverted (0 is full ink); without the marker the samples are
// plain ink amounts. ImageMagick takes every CMYK file as inverted, so the
// colours here are worked out from the samples.
TEST_F(Decoding, InkIsInvertedWhereTheAdobeMarkerSaysSo) {
  // With the marker a channel is ink * black / 255: 40 * 220 / 255 = 34.5, 100 * 220 / 255 = 86.3
  // and 160 * 220 / 255 = 138.0, hence 35, 86, 138. Without it both are taken from 255 first: 215
  // * 35 / 255 = 29.5, 155 * 35 / 255 = 21.3 and 95 * 35 / 255 = 13.0, hence 30, 21, 13.
  const struct {
    JpegInk ink;
    bool adobeMarker;
    std::string rgba;
  } cases[] = {
      {JpegInk::Cmyk, true, Px(35, 86, 138, 255)},
      {JpegInk::Ycck, true, Px(35, 86, 138, 255)},
      {JpegInk::Cmyk, false, Px(30, 21, 13, 255)},
  };
  std::string samples;
  // One colour all over leaves JPEG no detail to lose, so the small tolerance below only has to
  // cover rounding.
  for (int i = 0; i < 16 * 16; ++i) samples += "\x28\x64\xA0\xDC";  // 40, 100, 160, 220
  for (const auto& c : cases) {
    int width = 0, height = 0;
    const std::string decoded = Decode(FourComponentJpeg(16, 16, samples, c.ink, c.adobeMarker), kTextureJPEG, &width, &height);
    ASSERT_EQ(decoded.size(), 16u * 16 * 4);
    std::string expected;
    for (int i = 0; i < 16 * 16; ++i) expected += c.rgba;
    EXPECT_LE(LargestDifference(decoded, expected), 2) << static_cast<int>(c.ink) << c.adobeMarker;
  }
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(Decoding, NoStreamOrUnknownFormatGivesNothing) {
  std::shared_ptr<TMemoryStream> none;
  int width = 0, height = 0;
  EXPECT_EQ(renderer.DecodeImage(none, &width, &height, kTextureTGA), nullptr);
  // The file itself is valid, so the empty results below come from the format number alone.
  const std::string tga = TgaHeaderBytes(Header(2, 1, 1, 24)) + kBlue;
  for (int format : {0, 4}) EXPECT_EQ(Decode(tga, format, &width, &height), "");
  EXPECT_TRUE(dialogs.Boxes().empty());
}

// An unsupported image type ends quietly, unlike a damaged JPEG, which shows a box; the temporary
// file must go in this case too.
TEST_F(Decoding, RejectedTgaGivesNothingWithoutMessage) {
  int width = 0, height = 0;
  EXPECT_EQ(Decode(TgaHeaderBytes(Header(1, 1, 1, 24)) + kBlue, kTextureTGA, &width, &height), "");
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_TRUE(NothingLeft());
}

TEST_F(Decoding, TexGoesThroughTheTextureReader) {
  int width = 0, height = 0;
  // TEX bytes in this format are already in RGBA order, so they come out as stored, without the
  // swap of red and blue that TGA needs.
  EXPECT_EQ(Decode(TexFile(1, 1, kTexRGBA, "\x01\x02\x03\x04"), kTextureTEX, &width, &height),
            Px(1, 2, 3, 4));
  EXPECT_TRUE(NothingLeft());
}

TEST_F(Decoding, TemporaryFileDoesNotFollowALink) {
  const std::string target = dir.File("precious");
  WriteWholeFile(target, "keep");
  // The link stands at the name the renderer holds in tempFile. symlink fails if the name is
  // taken, so 0 also shows that making the renderer created nothing there.
  ASSERT_EQ(symlink(target.c_str(), renderer.tempFile.c_str()), 0);
  int width = 0, height = 0;
  EXPECT_EQ(Decode(TgaHeaderBytes(Header(2, 1, 1, 24)) + kBlue, kTextureTGA, &width, &height),
            Px(3, 2, 1, 255));
  EXPECT_EQ(ReadWholeFile(target), "keep");
}

// The pixels of a TGA file, as a decoder through a file gives them.
std::unique_ptr<unsigned char[]> ReadTga(const std::string& path) {
  // LoadTGA leaves this null when it refuses a file, and the result is then an empty pointer.
  unsigned char* pixels = nullptr;
  int depth = 0;
  LoadTGA(path, &pixels, nullptr, nullptr, &depth);
  return std::unique_ptr<unsigned char[]>(pixels);
}

// What stands at a predictable name, the old fixed one among them, is left
// alone; the decoding's file is new, private and in the temporary folder.
TEST_F(Decoding, EachDecodingWritesANewPrivateFileInTheTemporaryFolder) {
  const std::string oldName = temporary.File("tempOGL.tmp");
  WriteWholeFile(oldName, "planted");
  WriteWholeFile(dir.File("precious"), "keep");
  ASSERT_EQ(::symlink(dir.File("precious").c_str(), renderer.tempFile.c_str()), 0);
  // Taken after the planting, this listing serves twice: the name used must not be in it, and the
  // folder must match it again at the end.
  const auto planted = Entries(temporary.Path());

  const std::string tga = TgaHeaderBytes(Header(2, 1, 1, 24)) + kBlue;
  auto stream = MemoryStreamOf(tga);
  std::string used;
  // The file exists only while this callback runs, so its checks are made here; the path is kept
  // to check the name afterwards.
  const auto pixels = renderer.DecodeThroughFile(*stream, [&](const std::string& path) {
    used = path;
    struct stat info {};
    // lstat looks at the entry itself; stat would follow a link and report its target as a regular
    // file.
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // The mask takes in the set-id and sticky bits as well, so the mode must be exactly read and
    // write for the owner.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // A single link means that no second name leads to the same file.
    EXPECT_EQ(info.st_nlink, 1u);
    EXPECT_EQ(ExtractFilePath(path), temporary.Path());
    // All the bytes must be in the file, and not still in a buffer, before the decoder opens it by
    // path.
    EXPECT_EQ(ReadWholeFile(path), tga);
    return ReadTga(path);
  });
  EXPECT_EQ(Rgba(pixels.get(), 1, 1), Px(3, 2, 1, 255));
  EXPECT_EQ(std::count(planted.begin(), planted.end(), ExtractFileName(used)), 0);
  EXPECT_EQ(Entries(temporary.Path()), planted);
  EXPECT_EQ(ReadWholeFile(oldName), "planted");
  EXPECT_EQ(ReadWholeFile(dir.File("precious")), "keep");
}

// Renderer B decodes while renderer A's file is written and not yet read,
// as a second editor may: each reads its own bytes.
TEST_F(Decoding, TwoRenderersNeverShareAFile) {
  // Made while the fixture's TMPDIR is in force, so both renderers write to the same folder, where
  // equal names would collide.
  COpenGL other;
  const std::string red = Px(200, 0, 0, 255), green = Px(0, 200, 0, 255);
  auto mine = MemoryStreamOf(TgaImage(1, 1, red));
  auto theirs = MemoryStreamOf(TgaImage(1, 1, green));
  std::string theirPixels;
  // The whole second decoding, with its own file written, read and removed, runs before the first
  // file is read. With a shared name the first would find green pixels or no file.
  const auto myPixels = renderer.DecodeThroughFile(*mine, [&](const std::string& path) {
    int width = 0, height = 0;
    const auto decoded = other.DecodeImage(theirs, &width, &height, kTextureTGA);
    theirPixels = Rgba(decoded.get(), width, height);
    return ReadTga(path);
  });
  EXPECT_EQ(Rgba(myPixels.get(), 1, 1), red);
  EXPECT_EQ(theirPixels, green);
  EXPECT_TRUE(NothingLeft());
}

// A stream whose bytes cannot be read.
class UnreadableStream : public TMemoryStream {
public:
  // Only reading fails; Write is inherited, so the stream can still be given bytes and a size.
  int64_t Read(void*, int64_t) override { throw EReadError("Stream read error"); }
};

// The file goes also when writing it or decoding it raises.
TEST_F(Decoding, TheFileGoesWhenTheDecodingRaises) {
  auto readable = MemoryStreamOf(TgaHeaderBytes(Header(2, 1, 1, 24)) + kBlue);
  UnreadableStream unreadable;
  // Gives the stream something to copy, so that writing the temporary file has to call Read.
  unreadable.Write("bytes", 5);
  // The return type is spelled out because a body that only throws would be deduced as void, which
  // does not fit a decoder that returns pixels.
  const auto raise = [](const std::string&) -> std::unique_ptr<unsigned char[]> {
    throw EReadError("Stream read error");
  };
  // Here the file is complete and its decoder raises; in the second call the copy into the file
  // raises before the decoder runs.
  EXPECT_THROW(renderer.DecodeThroughFile(*readable, raise), EReadError);
  EXPECT_TRUE(NothingLeft());
  EXPECT_THROW(renderer.DecodeThroughFile(unreadable, ReadTga), EReadError);
  EXPECT_TRUE(NothingLeft());
}

// For a user who may not write the program folder (nobody, when the tests
// run as root), TGA and TEX textures decode exactly where the temporary
// folder takes a file; elsewhere the decoding fails and leaves nothing.
TEST(TextureDecodingFolders, OnlyTheTemporaryFolderCounts) {
  TempDir dir;
  const std::string open = dir.File("open"), locked = dir.File("locked");
  for (const auto& [folder, mode] : {std::pair{dir.Path(), 0755}, {open, 0777}, {locked, 0555}}) {
    std::filesystem::create_directories(folder);
    // Set by chmod because the umask can take bits away from a folder as it is created. The outer
    // folder gets 0755 so that another user can pass through it to the two inside.
    ASSERT_EQ(::chmod(folder.c_str(), static_cast<mode_t>(mode)), 0);
  }
  // Every texture decoded, every one refused, or anything else.
  enum : int { kDecoded, kRefused, kOther };
  const struct {
    const char* name;
    std::string tmpdir;
    int result;
  } cases[] = {
      {"writable", open + "/", kDecoded},
      {"writable, without a trailing slash", open, kDecoded},
      {"missing", dir.File("absent/"), kRefused},
      {"not writable", locked, kRefused},
  };
  const struct {
    int format;
    std::string bytes, rgba;
  } textures[] = {
      {kTextureTGA, TgaHeaderBytes(Header(2, 1, 1, 24)) + kBlue, Px(3, 2, 1, 255)},
      {kTextureTEX, TexFile(1, 1, kTexRGBA, "\x01\x02\x03\x04"), Px(1, 2, 3, 4)},
  };
  for (const auto& c : cases) {
    const EnvironmentScope tmpdir("TMPDIR", c.tmpdir);
    // Root may write whatever the mode bits say, so the folder with mode 0555 would refuse nothing
    // without the change of user.
    const int result = InChildNotRoot([&] {
      COpenGL renderer;
      size_t decoded = 0, refused = 0;
      for (const auto& texture : textures) {
        auto stream = MemoryStreamOf(texture.bytes);
        int width = 0, height = 0;
        // Only a failure to create the file counts as a refusal; any other exception is not caught
        // here.
        try {
          const auto pixels = renderer.DecodeImage(stream, &width, &height, texture.format);
          // Adds 1 only for the right pixels. A null or wrong picture counts neither as decoded
          // nor as refused, and the case then ends as kOther.
          decoded += Rgba(pixels.get(), width, height) == texture.rgba;
        } catch (const EFCreateError&) {
          ++refused;
        }
      }
      // Both textures must agree: two decoded or two refused. One of each gives kOther, which no
      // case expects.
      return decoded == std::size(textures) ? kDecoded : refused == std::size(textures) ? kRefused : kOther;
    });
    EXPECT_EQ(result, c.result) << c.name;
  }
  EXPECT_TRUE(Entries(open).empty());
  EXPECT_TRUE(Entries(locked).empty());
  // The decoding must fail where the folder is missing and not create it.
  EXPECT_FALSE(std::filesystem::exists(dir.File("absent")));
}

TEST_F(Decoding, DamagedJpegShowsOneBoxAndTheNextDecodes) {
  const std::string good = dir.File("good.jpg");
  ASSERT_TRUE(WriteImage(good, 9, 5, PatternRGBA(9, 5), false, {}));
  int width = 0, height = 0;
  // The bytes begin like a JPEG file and then turn to text, so the decoder starts on them and
  // fails part way.
  EXPECT_EQ(Decode("\xFF\xD8\xFF\xE0 not a picture", kTextureJPEG, &width, &height), "");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Error in JPEG file"});

  const std::string second = dir.File("second.jpg");
  ASSERT_TRUE(WriteImage(second, 3, 7, PatternRGBA(3, 7), false, {}));
  // Two good files of different sizes follow the failure, to show that neither its state nor the
  // sizes of the picture before carry over.
  for (const auto& [file, w, h] : {std::tuple{good, 9, 5}, std::tuple{second, 3, 7}}) {
    EXPECT_EQ(Decode(ReadWholeFile(file), kTextureJPEG, &width, &height).size(),
              static_cast<size_t>(w) * h * 4);
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
  }
  // Still the one box of the damaged file: the good files added none.
  EXPECT_EQ(dialogs.Boxes().size(), 1u);
}

TEST_F(Decoding, JpegLargerThanAnyTextureIsRefused) {
  const std::string bytes = JpegAnnouncing(dir.File("small.jpg"), {}, 16385, 8);
  // An empty input would give no picture either, and the test would pass without reaching the size
  // check.
  ASSERT_FALSE(bytes.empty());
  int width = 0, height = 0;
  EXPECT_EQ(Decode(bytes, kTextureJPEG, &width, &height), "");
}

// A progressive file is held whole in the decoder: one that announces more
// than the decoder may hold is refused, however few bytes follow.
TEST_F(Decoding, ProgressiveJpegTooLargeToHoldIsRefused) {
  // Unsampled, each component needs 16384 * 1600 = 26,214,400 coefficients. At two bytes each, as
  // libjpeg keeps them, three components come to 157,286,400 bytes.
  const std::string bytes = JpegAnnouncing(dir.File("small.jpg"), {"-interlace", "JPEG", "-sampling-factor", "1x1"}, 16384, 1600);
  ASSERT_FALSE(bytes.empty());
  // So small a file shows that the refusal comes from the size announced and not from the data
  // read.
  ASSERT_LT(bytes.size(), 2000u);
  int width = 0, height = 0;
  // Compares sizes and not strings, since a picture decoded after all would print over 100 million
  // bytes in the failure message.
  EXPECT_EQ(Decode(bytes, kTextureJPEG, &width, &height).size(), 0u);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Error in JPEG file"});
}

}  // namespace
