// LoadTGA on any bytes written to a file.

#include "rtl/LittleEndian.h"
#include "view/OpenGL.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Pictures of more than 65,536 pixels only take time: every pixel is
// written whatever the file holds. The size limit itself is tested elsewhere.
bool Large(const uint8_t* data, size_t size) {
  if (size < 16) return false;
  const unsigned width = LittleEndianU16(data + 12);
  const unsigned height = LittleEndianU16(data + 14);
  return static_cast<uint64_t>(width) * height > (1u << 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (Large(data, size)) return 0;
  static const std::string path = "/tmp/fuzz_LoadTGA." + std::to_string(getpid()) + ".tga";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0, depth = 0;
  if (LoadTGA(path, &pixels, &width, &height, &depth) == 0) {
    // Touch the last pixel: the buffer must hold every one.
    if (width > 0 && height > 0) pixels[static_cast<size_t>(width) * height * 4 - 1] ^= 1;
  }
  delete[] pixels;
  std::remove(path.c_str());
  return 0;
}
