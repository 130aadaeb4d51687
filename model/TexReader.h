#pragma once
// Decoder of ".tex" texture files into 32-bit RGBA pixels.

#include <cstdint>
#include <memory>
#include <string>

// The widest and tallest image taken, more than any OpenGL texture.
constexpr int kMaxTexSide = 16384;

// The pixels of the file, row after row in file order, 4 bytes per pixel.
// Bytes missing from a short file are 255, except for the palette types,
// whose missing palette bytes and indices are 0. None when the file cannot
// be opened (width and height then untouched) or the image is wider or
// taller than kMaxTexSide.
std::unique_ptr<uint8_t[]> LoadTex(const std::string& path, int* width, int* height);
