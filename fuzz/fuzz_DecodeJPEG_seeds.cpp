// Seeds for fuzz_DecodeJPEG: small pictures written by ImageMagick.

#include "support/ImageMagick.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::string dir = std::string(argv[1]) + "/";
  // Each entry is one pair of ImageMagick options, and its position numbers the file: seed0.jpg is
  // the picture of quality 80, seed4.jpg the CMYK one.
  const std::vector<std::vector<std::string>> kinds = {
      {"-quality", "80"}, {"-interlace", "JPEG"}, {"-colorspace", "Gray"}, {"-sampling-factor", "1x1"},
      {"-colorspace", "CMYK"}};
  for (size_t i = 0; i < kinds.size(); ++i)
    if (!WriteImage(dir + "seed" + std::to_string(i) + ".jpg", 24, 16, PatternRGBA(24, 16), false, kinds[i]))
      return 1;
  return 0;
}
