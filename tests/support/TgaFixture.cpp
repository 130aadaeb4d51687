/*
 * Encodes RGBA pictures as TGA bytes for tests. Both image functions write the header first and
 * then walk the rows from last to first, which matches the descriptor they leave at 0. StoredPixel
 * turns each source pixel into its stored form, and the run-length variant also groups these into
 * packets.
 */
#include "support/TgaFixture.h"

#include "support/LittleEndian.h"

std::string TgaHeaderBytes(const TgaHeader& header) {
  return LittleEndian()
      .U8(static_cast<uint8_t>(header.idLength))
      .U8(static_cast<uint8_t>(header.colourMapType))
      .U8(static_cast<uint8_t>(header.imageType))
      .U16(0)  // colour-map first index
      .U16(0)  // colour-map length
      .U8(0)   // colour-map entry size
      .U16(0)  // x origin
      .U16(0)  // y origin
      .U16(static_cast<uint16_t>(header.width))
      .U16(static_cast<uint16_t>(header.height))
      .U8(static_cast<uint8_t>(header.depth))
      .U8(static_cast<uint8_t>(header.descriptor))
      .Text();
}

std::string TgaPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, int depth) {
  std::string bytes{static_cast<char>(blue), static_cast<char>(green), static_cast<char>(red)};
  if (depth == 32) bytes += static_cast<char>(alpha);
  return bytes;
}

std::string TgaRun(int count, const std::string& pixel) {
  // The high bit marks a run and the low seven bits hold count - 1: 3 pixels give 0x82, 128 give
  // 0xFF.
  return static_cast<char>(0x80 | (count - 1)) + pixel;
}

std::string TgaRaw(const std::vector<std::string>& pixels) {
  // The high bit stays clear for a raw packet, and the count is stored less one, so pixels must
  // not be empty.
  std::string bytes(1, static_cast<char>(pixels.size() - 1));
  for (const std::string& pixel : pixels) bytes += pixel;
  return bytes;
}

namespace {

// Pixel (x, y) of an RGBA picture as stored at the depth.
std::string StoredPixel(const std::string& rgba, int width, int x, int y, int depth) {
  // Four bytes per source pixel: (1, 2) at width 4 starts at byte 36.
  const size_t at = (static_cast<size_t>(y) * width + x) * 4;
  return TgaPixel(static_cast<uint8_t>(rgba[at]), static_cast<uint8_t>(rgba[at + 1]),
                  static_cast<uint8_t>(rgba[at + 2]), static_cast<uint8_t>(rgba[at + 3]), depth);
}

}  // namespace

std::string TgaImage(int width, int height, const std::string& rgba) {
  TgaHeader header;
  header.width = width;
  header.height = height;
  std::string bytes = TgaHeaderBytes(header);
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) bytes += StoredPixel(rgba, width, x, y, 24);
  return bytes;
}

std::string TgaRunLengthImage(int width, int height, const std::string& rgba) {
  TgaHeader header;
  header.imageType = 10;
  header.width = width;
  header.height = height;
  header.depth = 32;
  std::string bytes = TgaHeaderBytes(header);
  for (int y = height - 1; y >= 0; --y) {
    const auto pixel = [&](int x) { return StoredPixel(rgba, width, x, y, 32); };
    for (int x = 0; x < width;) {
      // Counting stops at the row's end, so no packet spans two rows, and at 128, so 130 equal
      // pixels give runs of 128 and 2.
      int run = 1;
      while (x + run < width && run < 128 && pixel(x + run) == pixel(x)) ++run;
      if (run > 1) {
        bytes += TgaRun(run, pixel(x));
        x += run;
        continue;
      }
      // Collects pixels until one equals its right neighbour, which then opens the next run: A A B
      // C C gives run A, raw B, run C. A run of 1 means the first pixel qualifies, so x advances.
      std::vector<std::string> raw;
      while (x < width && raw.size() < 128 && (x + 1 == width || pixel(x + 1) != pixel(x))) raw.push_back(pixel(x++));
      bytes += TgaRaw(raw);
    }
  }
  return bytes;
}
