// TEX bytes through the reader, by way of a file.
#include "model/TexReader.h"
#include "rtl/LittleEndian.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The file that each input is written to, removed at exit.
struct InputFile {
  const std::string path = "/tmp/garvel-fuzz-" + std::to_string(::getpid()) + ".tex";
  ~InputFile() { ::unlink(path.c_str()); }
};

}  // namespace

// Images of up to 2^20 pixels: larger ones take the same paths and would
// only spend the run on filling their buffers.
constexpr uint32_t kMaxPixels = 1u << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 4 && uint32_t{LittleEndianU16(data)} * LittleEndianU16(data + 2) > kMaxPixels) return 0;
  static const InputFile input;
  const std::string& path = input.path;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  int width = 0, height = 0;
  LoadTex(path, &width, &height);
  return 0;
}
