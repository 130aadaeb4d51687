// Writes the TEX seed corpus, one file per pixel layout, into the directory argv[1].
#include "support/TempDir.h"
#include "support/TexFixture.h"

#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::string dir = std::string(argv[1]) + "/";
  for (uint16_t type : {kTexPalette, kTexPalette14, kTexRGBA, kTexRGB})
    WriteWholeFile(dir + "type" + std::to_string(type) + ".tex", TexFilled(4, 3, type, {10, 20, 30, 40}));
  return 0;
}
