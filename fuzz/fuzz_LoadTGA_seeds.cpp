// Seeds for fuzz_LoadTGA: small uncompressed and run-length pictures.

#include "support/TempDir.h"
#include "support/TgaFixture.h"

#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::string dir = std::string(argv[1]) + "/";
  int n = 0;
  for (int type : {2, 10})
    for (int depth : {24, 32}) {
      TgaHeader header;
      header.imageType = type;
      header.width = 3;
      header.height = 2;
      header.depth = depth;
      // Must equal the length of the text "id" written between header and pixels.
      header.idLength = 2;
      const std::string a = TgaPixel(10, 20, 30, 40, depth);
      const std::string b = TgaPixel(50, 60, 70, 80, depth);
      // Both forms fill the 3 x 2 picture with six pixels: six stored singly, or a run of four,
      // which crosses the end of the first row, and a raw packet of two.
      const std::string pixels = type == 2 ? a + b + a + b + a + b : TgaRun(4, a) + TgaRaw({a, b});
      WriteWholeFile(dir + "seed" + std::to_string(n++) + ".tga", TgaHeaderBytes(header) + "id" + pixels);
    }
  return 0;
}
