// Writes the seed corpus of the ZIP directory fuzz target into argv[1].

#include "support/ArchiveFixture.h"
#include "support/TempDir.h"

#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = std::string(argv[1]) + "/";
  const std::vector<FixtureEntry> car = {
      {"Tune/car.info", "description=Car\r\n", false},
      {"texture/car_01.tex", std::string(600, 't')},
      {"geometry/car.pkg", "", false},
  };
  WriteWholeFile(dir + "empty", MakeZipImage({}));
  WriteWholeFile(dir + "car", MakeZipImage(car));
  WriteWholeFile(dir + "extras", MakeZipImage(car, ZipImageOptions{true, true}));
  WriteWholeFile(dir + "long-name", MakeZipImage({{std::string(300, 'n'), "long"}, {"b", "b"}}));
  WriteWholeFile(dir + "encrypted",
                 MakeZipImage({{.name = "texture/a.tex", .data = std::string(300, 'a'), .encrypted = true}, {"b", "b"}}));
  // Entry names are matched as patterns: many stars against a long name.
  std::string stars;
  for (int i = 0; i < 40; ++i) stars += "*a";
  WriteWholeFile(dir + "stars", MakeZipImage({{std::string(200, 'a'), "a", false}, {stars + "b", "b", false}}));
  return 0;
}
