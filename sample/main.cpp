// Writes the sample of the editor's first run:
//   garvel_sample archive FILE     the sample AR archive
//   garvel_sample presets FOLDER   the camera presets

#include "sample/SampleArchive.h"

#include <exception>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  const std::string what = argc == 3 ? argv[1] : "";
  if (what != "archive" && what != "presets") {
    std::cerr << "usage: garvel_sample archive FILE | presets FOLDER\n";
    return 2;
  }
  try {
    if (what == "archive")
      WriteSampleArchive(argv[2]);
    else
      WriteCameraPresets(argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "garvel_sample: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
