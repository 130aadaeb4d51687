// The car list and the car selection on generated archives of growing size,
// timed inside this process (no process start): the analysis of an archive
// (GVSystem::AnalyzeARFile, one extraction per ".info" entry) and the
// selection of a car with 40 meshes (one extraction per ".mtx" file). Their
// peers are Info-ZIP's unzip -p of the same entries, process start included.
//
//   bench_CarList [directory]   (default: a fresh directory under /tmp)

#include "app/GVSystem.h"
#include "bench/FastestRun.h"
#include "car/MechanicalTuning.h"
#include "support/ArchiveFixture.h"
#include "support/CarEntries.h"
#include "support/Pkg3Fixture.h"
#include "support/TempDir.h"
#include "vcl/Application.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kMeshes = 40;
constexpr int kRuns = 3;
// The selected car, the first one of every archive.
const std::string kSelected = "car0000";

std::string CarName(int car) {
  char name[16];
  std::snprintf(name, sizeof name, "car%04d", car);
  return name;
}

std::string MeshName(int mesh) { return "PART" + std::to_string(mesh) + "_H"; }

// The selected car's geometry: 40 meshes of one triangle each.
std::string SelectedGeometry() {
  Pkg3Builder pkg;
  pkg.Shaders({{"body"}});
  for (int m = 0; m < kMeshes; ++m) pkg.Mesh(MeshName(m), {Pkg3Triangles(1, static_cast<float>(m), 0)});
  return pkg.Bytes();
}

// cars ".info" entries (the first car with its geometry, its matrices and its
// tune file), the rest textures, entries in all, grouped by car as a packer
// might write them: not in name order.
std::vector<FixtureEntry> CarArchive(int cars, int entries) {
  std::vector<FixtureEntry> list;
  list.push_back({"geometry/" + kSelected + ".pkg", SelectedGeometry()});
  for (int m = 0; m < kMeshes; ++m)
    list.push_back({"geometry/" + kSelected + "_" + MeshName(m).substr(0, MeshName(m).rfind('_')) + ".mtx",
                    std::string(48, static_cast<char>(m)), false});
  list.push_back({"tune/vehicle/" + kSelected + ".vehcarsim", "Mass 1200\r\nPower 300\r\n"});
  const int textures = entries - cars - static_cast<int>(list.size());
  for (int car = 0; car < cars; ++car) {
    list.push_back({"tune/" + CarName(car) + ".info", InfoFile("Car number " + std::to_string(cars - car), {"red", "blue"})});
    for (int t = car; t < textures; t += cars)
      list.push_back({"texture/" + CarName(car) + "_" + std::to_string(t) + ".tex", std::string(200, 't')});
  }
  return list;
}

// unzip -p of the entries matching the patterns, its output discarded.
double UnzipPrint(const std::string& archive, const std::string& patterns) {
  const std::string command = "unzip -p '" + archive + "' " + patterns + " >/dev/null";
  return FastestSeconds(kRuns, [&] {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  });
}

struct Figures {
  double analysis = 0, selection = 0, unzipInfo = 0, unzipCar = 0;
  size_t carsListed = 0;
};

Figures Measure(const std::string& dir, int cars, int entries) {
  const std::string archive = dir + "cars" + std::to_string(entries) + ".ar";
  WriteArchive(archive, CarArchive(cars, entries));
  GVSystem core;
  core.appDir = dir;
  core.mechanicalTunings = CreateMechanicalTuningTable();
  Figures figures;
  figures.analysis = FastestSeconds(kRuns, [&] { core.AnalyzeARFile(archive); });
  figures.carsListed = core.cars.size();
  const auto selected = std::find_if(core.cars.begin(), core.cars.end(),
                                     [](const auto& car) { return car->baseName == kSelected; });
  const int index = static_cast<int>(selected - core.cars.begin());
  figures.selection = FastestSeconds(kRuns, [&] {
    core.currentCar = -1;  // selected again, so extracted again
    if (!core.SelectCar(index) || core.carDetails.matrices.size() != kMeshes) std::fprintf(stderr, "selection failed\n");
  });
  figures.unzipInfo = UnzipPrint(archive, "'tune/*.info'");
  figures.unzipCar = UnzipPrint(archive, "'geometry/" + kSelected + "*' 'tune/*/" + kSelected + "*'");
  std::filesystem::remove(archive);
  return figures;
}

struct Single {
  double extract = 0, unzip = 0;
};

// One ExtractFile from an archive of the most entries a ZIP directory counts,
// each on a freshly opened archive, the Open not timed.
Single MeasureSingle(const std::string& dir) {
  constexpr int kMostEntries = 65535;
  const std::string archive = dir + "most.ar";
  const std::string wanted = "tune/" + CarName(kMostEntries / 40) + ".info";
  WriteArchive(archive, CarArchive(kMostEntries / 20, kMostEntries));
  Single figures;
  ARArchive opened;
  figures.extract = FastestSeconds(kRuns, [&] { opened.Open(archive); }, [&] {
    if (opened.ExtractFile(wanted)->Size() == 0) std::fprintf(stderr, "extraction failed\n");
  });
  figures.unzip = UnzipPrint(archive, "'" + wanted + "'");
  std::filesystem::remove(archive);
  return figures;
}

const char* Verdict(bool met) { return met ? "met" : "NOT MET"; }

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Application->Initialize();
  TempDir scratch;
  const std::string dir = argc == 2 ? std::filesystem::absolute(argv[1]).string() + "/" : scratch.Path();

  const Figures small = Measure(dir, 150, 4000);
  const Figures large = Measure(dir, 1500, 40000);
  const Single most = MeasureSingle(dir);
  std::printf("Fastest of %d runs, in this process; unzip -p as a process of its own.\n", kRuns);
  for (const auto& [label, f] : {std::pair{"150 cars, 4,000 entries", small}, std::pair{"1,500 cars, 40,000 entries", large}}) {
    std::printf("%-27s analysis %8.1f ms (%zu cars) | unzip -p of the .info entries %7.1f ms\n", label,
                f.analysis * 1000, f.carsListed, f.unzipInfo * 1000);
    std::printf("%-27s selection %7.1f ms (%d meshes) | unzip -p of the car's entries %7.1f ms\n", label,
                f.selection * 1000, kMeshes, f.unzipCar * 1000);
  }
  std::printf("%-27s first ExtractFile after Open %7.1f ms | unzip -p of the entry %7.1f ms (no goal)\n",
              "65,535 entries", most.extract * 1000, most.unzip * 1000);
  const double analysisRatio = large.analysis / small.analysis;
  const double selectionRatio = large.selection / small.selection;
  std::printf("analysis, 40,000 entries against 4,000:  %6.2f x (goal: at most 12): %s\n", analysisRatio,
              Verdict(analysisRatio <= 12));
  std::printf("selection, 40,000 entries against 4,000: %6.2f x (goal: at most 2):  %s\n", selectionRatio,
              Verdict(selectionRatio <= 2));
  return 0;
}
