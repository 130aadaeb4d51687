#include "app/GVSystem.h"

#include "app/FlagScope.h"
#include "progress/ProcessForm.h"
#include "archive/ZipViewer.h"
#include "car/UpdatePackage.h"
#include "rtl/Files.h"
#include "rtl/Text.h"
#include "vcl/Application.h"
#include "view/OpenGL.h"

#include <optional>
#include <set>

namespace {

struct TextureCandidate {
  const char* prefix;
  const char* suffix;
  int format;
};

// Where a texture may lie, in the order it is looked for.
constexpr TextureCandidate kTextureCandidates[] = {
    {"texture/", ".tex", kTextureTEX},
    {"texture/", "-0001.tex", kTextureTEX},
    {"texture/", ".tga", kTextureTGA},
    {"texture/", "-0001.tga", kTextureTGA},
    {"jpg/", ".jpg", kTextureJPEG},
    {"jpg/", "-0001.jpg", kTextureJPEG},
};

struct FoundTexture {
  std::shared_ptr<TMemoryStream> stream;  // empty: none of the candidates holds data
  int format = 0;
};

// The first candidate entry of the image that holds data.
FoundTexture FindTexture(const std::shared_ptr<TMemoryStream>& image, const std::string& name) {
  for (const TextureCandidate& candidate : kTextureCandidates) {
    auto texture = ARArchive::ExtractFromZip(image, candidate.prefix + name + candidate.suffix);
    if (texture->Size() > 0) return {texture, candidate.format};
  }
  return {};
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool IsTextureEntry(const std::string& name) {
  return name.ends_with(".jpg") || name.ends_with(".tga") || name.ends_with(".tex");
}

// The texture name a texture entry holds: its file name without extension,
// cut before a "-0001"; none for damage, night and other variant files.
std::optional<std::string> TextureNameOf(const std::string& entry) {
  std::string base = entry.substr(0, entry.size() - 4);
  base.erase(0, base.rfind('/') + 1);
  if (Contains(base, "_dmg") || Contains(base, "_fa") || Contains(base, "_ni")) return std::nullopt;
  const size_t first = base.find("-0001");
  if (first != std::string::npos) return base.substr(0, first);
  if (Contains(base, "-00")) return std::nullopt;
  return base;
}

template <class List>
bool IsIndexOf(int index, const List& list) {
  return index >= 0 && static_cast<size_t>(index) < list.size();
}

}  // namespace

void GVSystem::Init() {
  appDir = IncludeTrailingPathDelimiter(ExtractFilePath(Application->ExeName()));
  cameraSettings = LoadCameraSettings(appDir + "data/cameras");
  mechanicalTunings = CreateMechanicalTuningTable();
}

bool GVSystem::AnalyzeARFile(const std::string& name) {
  if (analyzing) return false;
  const FlagScope running(analyzing);

  carDetails.Clear();
  cars.clear();
  currentCar = -1;
  loadedPaintjob = -1;
  if (name.empty()) return true;

  const auto progress = ShowProgressWindow("Analyzing the AR file...", 10);
  if (!archive.Open(name)) return false;

  // Every extraction sorts the directory, so the names are taken first. They
  // are passed on as the directory holds them: lower-cased from A to Z only.
  std::vector<std::string> entries;
  for (const auto& entry : archive.Zip->FileDirectories) entries.emplace_back(entry->Name());
  progress->progressGauge->SetMaxValue(static_cast<int>(entries.size()) + 2);

  for (size_t i = 0; i < entries.size(); ++i) {
    progress->SetProgress(static_cast<int>(i) + 2);
    if (!entries[i].ends_with(".info")) continue;
    if (const auto car = CarInfo::Load(archive, entries[i])) InsertCar(car);
  }
  return true;
}

// Before the first car with a greater description; dropped when a car with
// the same base name comes first. Descriptions compare byte by byte as
// unsigned values, as std::string does.
void GVSystem::InsertCar(const std::shared_ptr<CarInfo>& car) {
  auto at = cars.begin();
  for (; at != cars.end(); ++at) {
    if ((*at)->baseName == car->baseName) return;
    if ((*at)->description > car->description) break;
  }
  cars.insert(at, car);
}

std::shared_ptr<TStringList> GVSystem::GetCarNames() const {
  auto names = std::make_shared<TStringList>();
  for (const auto& car : cars) names->Add(car->description);
  return names;
}

std::shared_ptr<TStringList> GVSystem::GetCarPaintjobs(unsigned car) const {
  static const auto noPaintjobs = std::make_shared<TStringList>();
  return car < cars.size() ? cars[car]->colors : noPaintjobs;
}

std::string GVSystem::LoadLastDirectory() const {
  try {
    TStringList lines;
    lines.LoadFromFile(SettingsFile());
    if (lines.Count() == 1 && DirectoryExists(lines[0])) return lines[0];
  } catch (...) {
  }
  return appDir;
}

void GVSystem::SaveLastDirectory(const std::string& dir) const {
  try {
    TStringList lines;
    lines.Add(dir);
    lines.SaveToFile(SettingsFile());
  } catch (...) {
  }
}

bool GVSystem::SelectCar(int car) {
  if (!IsIndexOf(car, cars)) return false;
  if (car == currentCar) return true;
  currentCar = car;
  loadedPaintjob = -1;
  return carDetails.ExtractCar(archive, cars[car], GetMechanicalTuningFiles());
}

std::shared_ptr<TStringList> GVSystem::GetMechanicalTuningFiles() const {
  std::set<std::string> templates;
  for (const auto& tuning : mechanicalTunings) templates.insert(tuning->fileTemplate);
  auto files = std::make_shared<TStringList>();
  for (const std::string& fileTemplate : templates) files->Add(fileTemplate);
  return files;
}

bool GVSystem::SaveCameraSettings(int hood, int nearCamera, int farCamera) {
  const auto preset = [this](int index) -> std::shared_ptr<CameraSetting> {
    return IsIndexOf(index, cameraSettings) ? cameraSettings[index] : nullptr;
  };
  return carDetails.SaveCameraSettings(archive, preset(hood), preset(nearCamera), preset(farCamera));
}

bool GVSystem::LoadTexture(COpenGL& renderer, std::shared_ptr<TMemoryStream> stream, int index,
                           int format, int bank) {
  return renderer.LoadTexture(stream, format, index, bank);
}

bool GVSystem::ExtractTextures(unsigned paintjob, COpenGL* renderer) {
  if (loadedPaintjob >= 0 && static_cast<unsigned>(loadedPaintjob) == paintjob) return true;
  // Remembered once every texture found was uploaded: a paintjob that failed
  // to load (the archive gone, a damaged file) is loaded again when chosen again.
  loadedPaintjob = -1;

  const auto progress = ShowProgressWindow("Extracting textures...", 10);
  const CList<CMaterial>& materials = carDetails.model.materials;
  for (int i = 0; i < materials.Count(); ++i) {
    CMaterial& material = *materials.Item(i);
    if (paintjob < static_cast<unsigned>(material.variantTextures.Count()))
      material.textureName = *material.variantTextures.Item(static_cast<int>(paintjob));
  }

  const std::shared_ptr<TStringList> names = carDetails.model.GetTextureNames();
  const auto image = ExtractTextureFiles(names);
  progress->progressGauge->SetMaxValue(names->Count() + 2);

  bool uploaded = true;
  for (int j = 0; j < names->Count(); ++j) {
    progress->SetProgress(j + 2);
    // A texture that is not found empties its slot too: no slot keeps an
    // image of an earlier car or paintjob.
    const FoundTexture texture = FindTexture(image, (*names)[j]);
    if (!LoadTexture(*renderer, texture.stream, j, texture.format, 0) && texture.stream) uploaded = false;
  }
  if (uploaded) loadedPaintjob = static_cast<int>(paintjob);
  return true;
}

std::shared_ptr<TMemoryStream> GVSystem::ExtractTextureFiles(std::shared_ptr<TStringList> names) {
  for (int i = 0; i < names->Count(); ++i) (*names)[i] = AnsiLowerCase((*names)[i]);

  // Texture names compare under the ANSI case rules; an entry is wanted by
  // the name the directory holds, as patterns ignore ASCII case only.
  auto wanted = std::make_shared<TStringList>();
  for (const auto& header : archive.Zip->FileHeaders) {
    const std::string name(header->Name());
    const std::string entry = AnsiLowerCase(name);
    if (!IsTextureEntry(entry)) continue;
    const auto textureName = TextureNameOf(entry);
    if (textureName && names->IndexOf(*textureName) >= 0) wanted->Add(name);
  }
  return archive.ExtractEntries(wanted);
}

bool GVSystem::RemoveLastPaintjob() {
  if (!IsIndexOf(currentCar, cars)) return false;

  const auto progress = ShowProgressWindow("Removing last paintjob...", 5);
  CarInfo& car = *cars[currentCar];
  const int last = car.colors->Count() - 1;
  const std::string suffix = carDetails.GetPaintjobSuffix(last);
  if (suffix.empty()) {
    currentCar = -1;
    return false;
  }

  progress->SetProgress(2);
  auto patterns = std::make_shared<TStringList>();
  for (const char* folder : {"texture*", "jpg*"}) {
    patterns->Add(folder + suffix + ".*");
    patterns->Add(folder + suffix + "_*.*");
  }
  if (!archive.DeleteFiles(patterns)) return false;

  progress->SetProgress(4);
  car.colors->Delete(last);

  progress->SetProgress(5);
  UpdatePackage package;
  if (!package.Add(*car.GetInfoFile(), "tune/" + car.baseName + ".info")) return false;
  return package.MergeInto(archive);
}
