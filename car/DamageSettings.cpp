// Damage textures of the archive and the damage file of the selected car.

#include "car/CarDetails.h"

#include "progress/ProcessForm.h"
#include "archive/ARArchive.h"
#include "archive/ZipViewer.h"
#include "car/UpdatePackage.h"
#include "rtl/Text.h"

namespace {

// Both the marker and the start of the path must fit: "texture/abc_dmg.tga" matches,
// "geometry/abc_dmg.pkg" does not.
bool IsDamageTexture(const std::string& entryName) {
  const std::string name = AnsiLowerCase(entryName);
  return name.find("_dmg") != std::string::npos &&
         (name.compare(0, 7, "texture") == 0 || name.compare(0, 3, "jpg") == 0);
}

struct UnbreakableLine {
  const char* key;   // lower case, looked for anywhere in the line
  const char* line;  // what the whole line becomes
};

// Looked for in this order; the first key found decides.
constexpr UnbreakableLine kUnbreakableLines[] = {
    {"maxdamage", "  MaxDamage 453125.000000"},
    {"meddamage", "  MedDamage 300375.000000"},
    {"impactthreshold", "  ImpactThreshold 1001500.000000"},
};

// The whole line is exchanged, old value and indentation included: "MaxDamage 2000" becomes "
// MaxDamage 453125.000000". A line without a key comes back unchanged.
std::string MakeUnbreakable(const std::string& line) {
  const std::string lowered = AnsiLowerCase(line);
  for (const UnbreakableLine& replacement : kUnbreakableLines)
    if (lowered.find(replacement.key) != std::string::npos) return replacement.line;
  return line;
}

}  // namespace

bool CarDetails::RemoveDamageTextures(ARArchive& archive) {
  const auto progress = ShowProgressWindow("Removing damage textures...", 3);
  auto patterns = std::make_shared<TStringList>();
  // Names are collected first and deleted in one call afterwards, so the directory is not changed
  // while it is being walked.
  for (const auto& entry : archive.Zip->FileDirectories) {
    const std::string name(entry->Name());
    if (IsDamageTexture(name)) patterns->Add(name);
  }
  return archive.DeleteFiles(patterns);
}

bool CarDetails::MakeCarUnbreakable(ARArchive& archive) {
  const std::string path = "tune/vehicle/" + car->baseName + ".vehCarDamage";
  const auto progress = ShowProgressWindow("Removing damage textures...", 4);
  const auto content = archive.ExtractFile(path);
  // No data means no damage file, and nothing has been written yet.
  if (content->Size() == 0) return false;
  progress->SetProgress(2);

  TStringList lines;
  lines.LoadFromStream(*content);
  // Lines are replaced in place, so their number and order stay the same.
  for (int i = 0; i < lines.Count(); ++i) lines[i] = MakeUnbreakable(lines[i]);
  progress->SetProgress(3);

  UpdatePackage package;
  // The merge runs only if the file was added; it goes back under the path it was read from.
  return package.Add(lines, path) && package.MergeInto(archive);
}
