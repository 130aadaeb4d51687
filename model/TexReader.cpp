#include "model/TexReader.h"

#include "rtl/Exceptions.h"
#include "rtl/LittleEndian.h"
#include "rtl/Streams.h"

#include <array>
#include <cstring>

namespace {

constexpr int kHeaderGap = 8;  // bytes after the type that are not read
constexpr int kPaletteSize = 256 * 4;

enum : uint16_t { texPalette = 1, texPaletteToo = 14, texRGBA = 18 };

uint16_t ReadU16(TStream& stream) {
  uint8_t bytes[2] = {0, 0};
  stream.Read(bytes, 2);
  return LittleEndianU16(bytes);
}

// Reads size bytes into buffer; those the file does not hold are fill.
void ReadOrFill(TStream& stream, uint8_t* buffer, size_t size, uint8_t fill) {
  const auto arrived = static_cast<size_t>(stream.Read(buffer, static_cast<int64_t>(size)));
  std::memset(buffer + arrived, fill, size - arrived);
}

// The palette types and the 3-byte layout are read into the end of the
// output buffer and spread forward into 4-byte pixels. Pixel i is written
// only after its own bytes were taken, and its 4 bytes never reach the bytes
// of a later pixel, so no second buffer is needed.

// Palette entries are stored blue, green, red, alpha; bytes missing from the
// file count as zero.
void DecodePalette(TStream& stream, uint8_t* pixels, size_t count) {
  std::array<uint8_t, kPaletteSize> palette{};
  stream.Read(palette.data(), kPaletteSize);
  uint8_t* indices = pixels + 3 * count;
  ReadOrFill(stream, indices, count, 0);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = &palette[indices[i] * 4u];
    uint8_t* pixel = pixels + 4 * i;
    pixel[0] = entry[2];
    pixel[1] = entry[1];
    pixel[2] = entry[0];
    pixel[3] = entry[3];
  }
}

// 3-byte pixels into bytes 0-2 of each output pixel; byte 3 is 255, and so
// are the bytes missing from the file.
void DecodeRGB(TStream& stream, uint8_t* pixels, size_t count) {
  uint8_t* data = pixels + count;
  ReadOrFill(stream, data, count * 3, 255);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* pixel = pixels + 4 * i;
    std::memmove(pixel, data + 3 * i, 3);
    pixel[3] = 255;
  }
}

}  // namespace

std::unique_ptr<uint8_t[]> LoadTex(const std::string& path, int* width, int* height) {
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(path, fmOpenRead);
  } catch (const EFOpenError&) {
    return nullptr;
  }
  const int w = ReadU16(*file);
  const int h = ReadU16(*file);
  const uint16_t type = ReadU16(*file);
  file->Seek(kHeaderGap, soCurrent);
  // Also keeps the byte count below 2^30, so a damaged header cannot make
  // the buffer huge.
  if (w > kMaxTexSide || h > kMaxTexSide) return nullptr;

  *width = w;
  *height = h;
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  auto pixels = std::make_unique_for_overwrite<uint8_t[]>(count * 4);
  if (type == texPalette || type == texPaletteToo)
    DecodePalette(*file, pixels.get(), count);
  else if (type == texRGBA)
    ReadOrFill(*file, pixels.get(), count * 4, 255);
  else
    DecodeRGB(*file, pixels.get(), count);
  return pixels;
}
