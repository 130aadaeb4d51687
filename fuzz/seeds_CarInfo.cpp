// Seeds: description files with the lines that mean something.

#include "support/TempDir.h"

#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::string folder = std::string(argv[1]) + "/";
  const std::string seeds[] = {
      "description=Coupe GT\r\nColors=red|blue|black\r\n",
      "DESCRIPTION=x\nColors=\ncolors=a||b|\n",
      "description=long\r\nColors=" + std::string(70, 'a') + "|" + std::string(60, 'b') + "\r\n",
      " description=no car\r\n",
  };
  int n = 0;
  for (const std::string& seed : seeds) WriteWholeFile(folder + "seed" + std::to_string(n++), seed);
  return 0;
}
