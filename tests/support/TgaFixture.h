#pragma once
// TGA files as bytes: header, pixels and run-length packets.

#include <cstdint>
#include <string>
#include <vector>

struct TgaHeader {
  int imageType = 2;  // 2 uncompressed, 10 run-length
  int width = 1;
  int height = 1;
  int depth = 24;
  int colourMapType = 0;
  int idLength = 0;
  int descriptor = 0;  // 0x20: first row at the top
};

// The 18 header bytes.
std::string TgaHeaderBytes(const TgaHeader& header);
// One pixel as stored: blue, green, red, and alpha at depth 32.
std::string TgaPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, int depth);
// A run packet: the pixel repeated count (1..128) times.
std::string TgaRun(int count, const std::string& pixel);
// A raw packet of 1..128 pixels.
std::string TgaRaw(const std::vector<std::string>& pixels);
// An uncompressed 24-bit TGA of the picture (RGBA bytes, top row first; the
// alpha bytes are left out), its rows stored bottom row first.
std::string TgaImage(int width, int height, const std::string& rgba);
// A 32-bit run-length TGA of the picture, bottom row first: a run packet for
// each run of equal pixels in a row, raw packets between them.
std::string TgaRunLengthImage(int width, int height, const std::string& rgba);
