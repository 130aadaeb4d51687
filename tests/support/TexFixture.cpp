/*
 * Builds texture files in memory as byte strings. TexFilled chooses the pixel layout from the
 * type, and both of its branches end in TexFile, which puts the header in front.
 */
#include "support/TexFixture.h"

#include "support/LittleEndian.h"

std::string TexFile(uint16_t width, uint16_t height, uint16_t type, const std::string& pixelData, uint8_t gap) {
  return LittleEndian().U16(width).U16(height).U16(type).Bytes(std::string(8, static_cast<char>(gap)))
      .Bytes(pixelData).Text();
}

std::string TexPaletteData(const std::vector<std::array<uint8_t, 4>>& entries, const std::vector<uint8_t>& indices) {
  // The table takes 1024 bytes however few entries are given; entries past the 256th are dropped.
  std::string data(256 * 4, '\0');
  for (size_t i = 0; i < entries.size() && i < 256; ++i)
    for (size_t b = 0; b < 4; ++b) data[4 * i + b] = static_cast<char>(entries[i][b]);
  return data + std::string(indices.begin(), indices.end());
}

std::string TexFilled(uint16_t width, uint16_t height, uint16_t type, const std::array<uint8_t, 4>& rgba) {
  // Widened before multiplying, since 65535 x 65535 overflows int.
  const size_t count = static_cast<size_t>(width) * height;
  if (type == kTexPalette || type == kTexPalette14) {
    // Red and blue change places for the palette: {1, 2, 3, 4} becomes {3, 2, 1, 4}.
    const std::array<uint8_t, 4> bgra = {rgba[2], rgba[1], rgba[0], rgba[3]};
    return TexFile(width, height, type, TexPaletteData({bgra}, std::vector<uint8_t>(count, 0)));
  }
  const size_t bytesPerPixel = type == kTexRGBA ? 4 : 3;
  std::string data;
  for (size_t i = 0; i < count; ++i) data.append(reinterpret_cast<const char*>(rgba.data()), bytesPerPixel);
  return TexFile(width, height, type, data);
}
