#pragma once
// Writes ".tex" texture files: width, height and type as little-endian 16-bit
// numbers, 8 unused bytes, then the pixel data of the type.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum : uint16_t { kTexPalette = 1, kTexPalette14 = 14, kTexRGBA = 18, kTexRGB = 0 };

// The header and the pixel data as given; gap fills the 8 unused bytes.
std::string TexFile(uint16_t width, uint16_t height, uint16_t type, const std::string& pixelData,
                    uint8_t gap = 0);

// Pixel data of the palette types: the entries (blue, green, red, alpha),
// padded with zero entries to 256, then one index byte per pixel.
std::string TexPaletteData(const std::vector<std::array<uint8_t, 4>>& entries, const std::vector<uint8_t>& indices);

// width x height pixels of the type, all of one colour (the first bytes of
// rgba that the layout stores); for the palette types entry 0 holds the colour.
std::string TexFilled(uint16_t width, uint16_t height, uint16_t type, const std::array<uint8_t, 4>& rgba);
