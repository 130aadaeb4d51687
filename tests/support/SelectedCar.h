#pragma once
// A car "coupe" in an AR archive on disk, opened and extracted the way a car
// selection does it, for tests of the operations that write the car back:
//
//   SelectedCar car({{"tune/vehicle/coupe.vehcarsim", "Mass 1200\r\n"}});
//   car.details.SaveMechanicalTuning(car.archive);
//   ReadArchiveEntries(car.Path()).at("tune/vehicle/coupe.vehcarsim");  // as saved
//
// The archive holds the car's description file and geometry besides the
// entries given. Header only: the tests link the car library, the fixture
// library does not.

#include "archive/ARArchive.h"
#include "car/CarDetails.h"
#include "car/CarInfo.h"
#include "support/ArchiveFixture.h"
#include "support/Pkg3Fixture.h"
#include "support/TempDir.h"
#include "vcl/Application.h"

#include <exception>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

inline std::vector<FixtureEntry> CoupeEntries(const std::vector<FixtureEntry>& extra) {
  std::vector<FixtureEntry> entries = {
      {"tune/coupe.info", "description=Coupe\r\nColors=red\r\n"},
      {"geometry/coupe.pkg", Pkg3Builder().Shaders({{"coupe_red"}}).Mesh("BODY_H", {Pkg3Triangles(1, 0, 0)}).Bytes()},
  };
  entries.insert(entries.end(), extra.begin(), extra.end());
  return entries;
}

// The tune-file templates of the tuning table, in name order.
inline std::shared_ptr<TStringList> TuneFileTemplates() {
  auto templates = std::make_shared<TStringList>();
  templates->Add("tune/XXX_dash.asNode");
  templates->Add("tune/vehicle/XXX.vehcarsim");
  return templates;
}

class SelectedCar {
public:
  // An initializer list keeps a single entry {name, data} from reading as a
  // pair of iterators.
  explicit SelectedCar(std::initializer_list<FixtureEntry> entries) : SelectedCar(std::vector<FixtureEntry>(entries)) {}
  explicit SelectedCar(const std::vector<FixtureEntry>& entries) {
    Application->Initialize();
    WriteArchive(Path(), CoupeEntries(entries));
    extracted = archive.Open(Path()) &&
                details.ExtractCar(archive, CarInfo::Load(archive, "tune/coupe.info"), TuneFileTemplates());
  }

  std::string Path() const { return dir.File("cars.ar"); }
  std::string Bytes() const { return ReadWholeFile(Path()); }
  // The temporary file of a rewrite; it is gone after every finished one.
  bool TemporaryFileLeft() const { return std::filesystem::exists(Path() + ".temp.tmp"); }
  // Makes the next rewrite fail: a folder that cannot be deleted stands
  // where its temporary file goes.
  void BlockRewrite() {
    std::filesystem::create_directory(Path() + ".temp.tmp");
    WriteWholeFile(Path() + ".temp.tmp/keep", "x");
  }
  // Makes the next package fail: the car's paths get longer than an entry
  // name can be.
  void GiveUnpackableName() {
    auto renamed = std::make_shared<CarInfo>(*details.car);
    renamed->baseName = std::string(70000, 'c');
    details.car = renamed;
  }
  // Makes the next package of the tune files take the car's own and refuse
  // a later one, whose path is longer than an entry name can be.
  void AddUnpackableTuneFile() {
    details.tuneFiles["tune/" + std::string(70000, 'z') + "/XXX.txt"] = std::make_shared<TStringList>();
  }

  TempDir dir;
  ARArchive archive;
  CarDetails details;
  bool extracted = false;
};

// A failed save either reports false or raises the error of the rewrite.
template <typename Save>
bool SaveFails(Save save) {
  try {
    return !save();
  } catch (const std::exception&) {
    return true;
  }
}

// The names, in name order, whose compressed bytes differ between two
// readings of ReadCompressedEntries, or which only the later one holds.
inline std::vector<std::string> ChangedEntries(const std::map<std::string, std::string>& before,
                                               const std::map<std::string, std::string>& after) {
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : after) {
    const auto old = before.find(name);
    if (old == before.end() || old->second != bytes) changed.push_back(name);
  }
  return changed;
}
