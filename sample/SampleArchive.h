#pragma once
// The sample that the editor opens on its first run, on a machine without
// the game: an AR archive of two cars, one with a trailer, and a few camera
// presets, all made from code by the tests' fixture writers.

#include <array>
#include <string>
#include <vector>

struct SampleCar {
  std::string baseName;
  std::string description;
  bool trailer;
  // The value of each row of the tuning table, written as the editor shows it.
  std::array<std::string, 15> tune;
};

const std::vector<SampleCar>& SampleCars();
// The paintjobs of every sample car, in order.
std::vector<std::string> SamplePaintjobs();
std::vector<std::string> SampleCameraPresets();

// Writes the archive, creating its folder; an interrupted run leaves no part
// of an archive under the name.
void WriteSampleArchive(const std::string& path);
// Writes one ".txt" file per camera preset into the folder, creating it.
void WriteCameraPresets(const std::string& folder);
