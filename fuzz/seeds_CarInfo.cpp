// Seeds: description files with the lines that mean something.

#include "support/SeedCorpus.h"

#include <string>

int main(int argc, char** argv) {
  // The cases vary key case, line ends, empty colour fields, a space before the key, and long
  // colour names of 60 to 102 characters.
  return WriteSeedCorpus(argc, argv, {
      "description=Coupe GT\r\nColors=red|blue|black\r\n",
      "DESCRIPTION=x\nColors=\ncolors=a||b|\n",
      "description=long\r\nColors=" + std::string(70, 'a') + "|" + std::string(60, 'b') + "\r\n",
      " description=no car\r\n",
      "description=emptied\r\nColors=a|b|" + std::string(102, 'c') + "\r\n",
  });
}
