/*
 * Builds the files of two sample cars in memory from the tables below and writes them into one
 * archive. Each design passes through Entries, which gathers geometry, tuning, camera and texture
 * files under the car's base name. The parts refer to each other by name and by index: TextureName
 * serves both shaders and texture files, and the order of kPaintjobs fixes both the paint variants
 * and the paintjob names. WriteCameraPresets separately writes presets as text files in a folder.
 */
#include "sample/SampleArchive.h"

#include "car/MechanicalTuning.h"
#include "rtl/Text.h"
#include "sample/SampleTextures.h"
#include "support/ArchiveFixture.h"
#include "support/CarEntries.h"
#include "support/MtxFixture.h"
#include "support/Pkg3Shapes.h"
#include "support/TempDir.h"

#include <filesystem>
#include <map>

namespace {

struct Paintjob {
  std::string name;
  std::string suffix;  // ends the names of the paintjob's textures
  Rgb paint;
};

// The order matters: the shader variants and the names from SamplePaintjobs both follow it, so
// index i must mean the same paintjob in each. The first one also gets the damage texture.
const Paintjob kPaintjobs[] = {
    {"Racing red", "red", {196, 28, 36}},
    {"Deep blue", "blue", {32, 84, 196}},
    {"Sun yellow", "yellow", {236, 196, 32}},
};

// The car's frame: x across (the left wheels at negative x), y up, z along
// (the front at negative z).
struct Shape {
  // In both designs the cabin starts at the height where the body ends, so the two boxes touch
  // without a gap.
  Pkg3Point bodyFrom, bodyTo;
  Pkg3Point cabinFrom, cabinTo;
  float wheelRadius, wheelWidth;
  float track;                // x of the right wheels' centres
  float frontAxle, rearAxle;  // z of the axles
};

struct Design {
  SampleCar car;
  Shape shape;
};

// The strings in each car are its tuning values in the row order of CreateMechanicalTuningTable.
// TuneFiles pairs them by index, so a new or moved row there needs the same change in both lists.
const std::vector<Design>& Designs() {
  static const std::vector<Design> designs = {
      {{"coupe",
        "Garvel Coupe",
        false,
        {"1250", "420", "900", "5600", "7200", "7", "6", "0", "60", "280", "40", "0.65", "1.40", "1.10", "2.50"}},
       {{-0.82f, 0.28f, -2.2f}, {0.82f, 0.9f, 2.2f}, {-0.72f, 0.9f, -0.7f}, {0.72f, 1.38f, 1.3f}, 0.34f, 0.24f,
        0.9f, -1.35f, 1.35f}},
      {{"pickup",
        "Garvel Pickup",
        true,
        {"2100", "350", "700", "3800", "5200", "7", "6", "2", "45", "190", "30", "0.50", "1.20", "0.90", "3.00"}},
       {{-0.9f, 0.35f, -2.4f}, {0.9f, 1.0f, 2.4f}, {-0.85f, 1.0f, -1.5f}, {0.85f, 1.7f, 0.1f}, 0.4f, 0.28f, 0.95f,
        -1.55f, 1.55f}},
  };
  return designs;
}

// Shader s of every paint variant names one material's texture.
enum Material : int32_t { kBody, kCabin, kRim, kTyre };

std::string TextureName(const std::string& base, Material material, const Paintjob& paintjob) {
  switch (material) {
    case kBody: return base + "_body_" + paintjob.suffix;
    case kCabin: return base + "_cabin_" + paintjob.suffix;
    case kRim: return base + "_rim_" + paintjob.suffix;
    case kTyre: break;
  }
  // The tyre name has no paintjob suffix, so all variants share one texture and Textures adds it
  // once, outside its loop.
  return base + "_tyre";
}

std::vector<std::vector<std::string>> ShaderVariants(const std::string& base) {
  std::vector<std::vector<std::string>> variants;
  for (const Paintjob& paintjob : kPaintjobs) {
    variants.emplace_back();
    // The order must be that of Material, whose values serve as shader indices in the mesh
    // sections. For the base name coupe the first variant is coupe_body_red, coupe_cabin_red,
    // coupe_rim_red, coupe_tyre.
    for (const Material material : {kBody, kCabin, kRim, kTyre})
      variants.back().push_back(TextureName(base, material, paintjob));
  }
  return variants;
}

std::vector<FixtureEntry> Textures(const std::string& base) {
  std::vector<FixtureEntry> entries;
  // Three textures for each of three paintjobs, plus the tyre and the damage texture, make 11
  // files per car. Folder and extension depend on the material.
  for (const Paintjob& paintjob : kPaintjobs) {
    entries.push_back({"texture/" + TextureName(base, kBody, paintjob) + ".tex", BodyTexture(paintjob.paint)});
    entries.push_back({"texture/" + TextureName(base, kCabin, paintjob) + ".tga", CabinTexture(paintjob.paint)});
    entries.push_back({"jpg/" + TextureName(base, kRim, paintjob) + ".jpg", RimTexture(paintjob.paint)});
  }
  entries.push_back({"texture/" + base + "_tyre.tga", TyreTexture()});
  entries.push_back({"texture/" + TextureName(base, kBody, kPaintjobs[0]) + "_dmg.tex", DamageTexture()});
  return entries;
}

// One mesh of the geometry, and where its matrix puts it.
struct Part {
  std::string object;
  std::vector<Pkg3Section> sections;
  Pkg3Point position;
};

std::vector<Pkg3Section> Joined(std::vector<Pkg3Section> first, const std::vector<Pkg3Section>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::vector<Pkg3Section> Cube(float halfSide) {
  // Centred on the origin, so the part's position alone decides where the cube sits.
  return Pkg3Box({-halfSide, -halfSide, -halfSide}, {halfSide, halfSide, halfSide}, kTyre, kTyre);
}

// Where the car's hitch is, and where the trailer's (in the trailer's frame):
// the car pulls the trailer 1 further back than where the two meet.
Pkg3Point CarHitch(const Shape& shape) { return {0, 0.45f, shape.bodyTo[2] + 0.15f}; }
const Pkg3Point kTrailerHitch = {0, 0.45f, 0};

std::vector<Part> CarParts(const Shape& shape, bool pullsTrailer) {
  // The body's boxes are already given in the car's frame, so its position is zero; wheels and
  // hitch get theirs from the matrix.
  std::vector<Part> parts = {
      {"BODY", Joined(Pkg3Box(shape.bodyFrom, shape.bodyTo, kBody, kBody), Pkg3Box(shape.cabinFrom, shape.cabinTo, kCabin, kBody)),
       {0, 0, 0}},
  };
  const float radius = shape.wheelRadius;
  for (int wheel = 0; wheel < 4; ++wheel) {
    // Even wheels are on the left, 0 and 1 in front. The centre lies one radius up, so that the
    // wheel stands on y = 0. The coupe's wheel 2 is at (-0.9, 0.34, 1.35).
    const Pkg3Point at = {wheel % 2 == 0 ? -shape.track : shape.track, radius,
                          wheel < 2 ? shape.frontAxle : shape.rearAxle};
    parts.push_back({"WHL" + std::to_string(wheel), Pkg3Cylinder(radius, shape.wheelWidth, 16, kTyre, kRim), at});
    // Only the front wheels have fenders, placed at the wheel's own centre. Both radii exceed the
    // wheel's: for the coupe about 0.367 and 0.435 against 0.34.
    if (wheel < 2)
      parts.push_back({"FNDR" + std::to_string(wheel),
                       {Pkg3Arch(radius * 1.08f, radius * 1.28f, shape.wheelWidth * 1.25f, 12, kBody)}, at});
  }
  if (pullsTrailer) parts.push_back({"HITCH", Cube(0.06f), CarHitch(shape)});
  return parts;
}

std::vector<Part> TrailerParts() {
  const float radius = 0.34f;
  // This is -1 in the trailer's frame. The pickup's hitch is at z 2.4 + 0.15 = 2.55, so a trailer
  // whose origin is at 3.55 has its tip exactly there.
  const float tip = kTrailerHitch[2] - 1;  // meets the car's hitch
  std::vector<Part> parts = {
      {"THITCH", Cube(0.06f), kTrailerHitch},
      {"TDRAWBAR", Pkg3Box({-0.05f, 0.42f, tip}, {0.05f, 0.5f, 0.9f}, kTyre, kTyre), {0, 0, 0}},
      {"TBODY", Pkg3Box({-0.85f, 0.38f, 0.9f}, {0.85f, 1.0f, 3.3f}, kBody, kBody), {0, 0, 0}},
  };
  // The wheels sit at z 2.1, the middle of the trailer body, which runs from 0.9 to 3.3.
  for (int wheel = 0; wheel < 2; ++wheel)
    parts.push_back({"TWHL" + std::to_string(wheel), Pkg3Cylinder(radius, 0.22f, 16, kTyre, kRim),
                     {wheel == 0 ? -0.95f : 0.95f, radius, 2.1f}});
  return parts;
}

// The geometry "geometry/" name ".pkg" of the parts, and a matrix per part.
std::vector<FixtureEntry> Geometry(const std::string& base, const std::string& name, const std::vector<Part>& parts) {
  Pkg3Builder pkg;
  // Shaders are named after base and files after name, so a trailer has its own package but uses
  // its car's textures.
  pkg.Shaders(ShaderVariants(base));
  std::vector<FixtureEntry> entries;
  for (const Part& part : parts) {
    // Mesh and matrix file share the part's name in different spellings: the pickup trailer's
    // THITCH gives the mesh THITCH_H and the file geometry/pickup_trailer_thitch.mtx.
    pkg.Mesh(part.object + "_H", part.sections);
    const Pkg3Point& at = part.position;
    entries.push_back({"geometry/" + name + "_" + AnsiLowerCase(part.object) + ".mtx", MtxAt(at[0], at[1], at[2])});
  }
  entries.push_back({"geometry/" + name + ".pkg", pkg.Bytes()});
  return entries;
}

// A line "key value" for each row of the tuning table, in the row's file.
std::vector<FixtureEntry> TuneFiles(const SampleCar& car) {
  std::map<std::string, std::string> files;
  const auto table = CreateMechanicalTuningTable();
  for (size_t row = 0; row < table.size(); ++row) {
    const std::string path = TuneFilePath(table[row]->fileTemplate, car.baseName);
    // The lower-case key puts rows whose paths differ only in case into one file, with lines in
    // table order. A car with fewer values than the table has rows makes at() throw.
    files[AnsiLowerCase(path)] += table[row]->name + " " + car.tune.at(row) + "\r\n";
  }
  std::vector<FixtureEntry> entries;
  for (const auto& [path, text] : files) entries.push_back({path, text});
  return entries;
}

// Camera files of our own making: the editor copies them without reading them.
struct Camera {
  std::string fieldOfView, height, distance;
};

// Shared by the cars' camera files and the presets, so both have the same layout.
std::string CameraFile(const Camera& camera) {
  return "FieldOfView " + camera.fieldOfView + "\r\nHeight " + camera.height + "\r\nDistance " + camera.distance +
         "\r\n";
}

struct Preset {
  std::string name;
  Camera camera;
};

const Preset kPresets[] = {
    {"Low bumper", {"80", "0.45", "0.00"}},
    {"Close chase", {"65", "1.30", "3.50"}},
    {"High chase", {"50", "3.20", "9.00"}},
};

std::vector<FixtureEntry> CameraFiles(const std::string& base) {
  return {{"tune/camera/" + base + ".campovcs", CameraFile({"70", "1.05", "0.00"})},
          {"tune/camera/" + base + "_near.camtrackcs", CameraFile({"60", "1.60", "4.50"})},
          {"tune/camera/" + base + "_far.camtrackcs", CameraFile({"55", "2.40", "8.00"})}};
}

std::string DamageFile() {
  return "  MaxDamage 150000.000000\r\n  MedDamage 80000.000000\r\n  ImpactThreshold 30000.000000\r\n";
}

std::vector<FixtureEntry> Entries(const Design& design) {
  const SampleCar& car = design.car;
  const std::string& base = car.baseName;
  std::vector<FixtureEntry> entries = {{"tune/" + base + ".info", InfoFile(car.description, SamplePaintjobs())},
                                       {"tune/vehicle/" + base + ".vehcardamage", DamageFile()}};
  const auto add = [&entries](const std::vector<FixtureEntry>& more) {
    entries.insert(entries.end(), more.begin(), more.end());
  };
  add(Geometry(base, base, CarParts(design.shape, car.trailer)));
  // Depends on the same flag that gives the car its hitch, so neither appears without the other.
  if (car.trailer) add(Geometry(base, base + "_trailer", TrailerParts()));
  add(TuneFiles(car));
  add(CameraFiles(base));
  add(Textures(base));
  return entries;
}

}  // namespace

const std::vector<SampleCar>& SampleCars() {
  // Copied once from Designs, in its order; the returned reference stays valid until the program
  // ends.
  static const std::vector<SampleCar> cars = [] {
    std::vector<SampleCar> all;
    for (const Design& design : Designs()) all.push_back(design.car);
    return all;
  }();
  return cars;
}

std::vector<std::string> SamplePaintjobs() {
  std::vector<std::string> names;
  for (const Paintjob& paintjob : kPaintjobs) names.push_back(paintjob.name);
  return names;
}

std::vector<std::string> SampleCameraPresets() {
  std::vector<std::string> names;
  // WriteCameraPresets also uses these names for its files, so they must be valid file names.
  for (const Preset& preset : kPresets) names.push_back(preset.name);
  return names;
}

void WriteSampleArchive(const std::string& path) {
  std::vector<FixtureEntry> entries;
  for (const Design& design : Designs()) {
    const auto car = Entries(design);
    entries.insert(entries.end(), car.begin(), car.end());
  }
  // An absolute path has a parent folder to create even when the caller gives a bare file name.
  const std::filesystem::path target = std::filesystem::absolute(path);
  std::filesystem::create_directories(target.parent_path());
  // The archive is written beside the target and then renamed, so a failed write leaves an earlier
  // target as it was. Staying in the same folder keeps the rename within one file system.
  const std::string part = target.string() + ".part";
  WriteArchive(part, entries);
  std::filesystem::rename(part, target);
}

void WriteCameraPresets(const std::string& folder) {
  std::filesystem::create_directories(folder);
  // The first preset becomes "Low bumper.txt" with FieldOfView 80, Height 0.45 and Distance 0.00.
  for (const Preset& preset : kPresets)
    WriteWholeFile((std::filesystem::path(folder) / (preset.name + ".txt")).string(), CameraFile(preset.camera));
}
