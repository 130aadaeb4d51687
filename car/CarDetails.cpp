/*
 * Rebuilds the in-memory record of the selected car from the archive. Car and trailer geometry go
 * into one model, and the index of the first trailer mesh is what tells them apart afterwards.
 * Meshes are placed by their matrices first, then the trailer is shifted as a whole to the car's
 * hitch. Tune files and paintjob suffixes are read last, for later tuning and saving.
 */
#include "car/CarDetails.h"

#include "progress/ProcessForm.h"
#include "archive/ARArchive.h"
#include "car/MechanicalTuning.h"
#include "car/PaintjobSuffixes.h"
#include "model/PKGLoader.h"
#include "rtl/Streams.h"
#include "rtl/Text.h"
#include "vcl/Dialogs.h"

namespace {

// Meshes whose lower-case name holds one of these stay in the model but
// are not drawn.
const char* const kAuxiliaryFragments[] = {"light", "_l", "_m", "_vl", "brn", "srn", "hitch", "shadow"};

// The fragments are lower case, so the name is lowered before the search. A fragment counts
// anywhere in the name: "Trailer_Hitch_H" matches through "hitch".
bool IsAuxiliary(const CMesh& mesh) {
  const std::string name = AnsiLowerCase(mesh.name);
  for (const char* fragment : kAuxiliaryFragments)
    if (name.find(fragment) != std::string::npos) return true;
  return false;
}

// Only geometry records whose name holds a capital "H" become meshes; new
// materials keep the texture names of every paint variant.
void LoadGeometry(TStream& stream, C3DModel& model) {
  LoadPKGModel(stream, model, "H", 0, true);
}

}  // namespace

// Formats a sample number to learn the locale's separator: "1,1" holds no "." and sets the flag.
CarDetails::CarDetails() : decimalComma(FloatToStr(1.1).find('.') == std::string::npos) {}

void CarDetails::Clear() {
  model.materials.Clear();
  model.meshes.Clear();
  matrices.clear();
  tuneFiles.clear();
}

std::string CarDetails::GetPaintjobSuffix(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= paintjobSuffixes.size()) return std::string();
  return paintjobSuffixes[static_cast<size_t>(index)];
}

bool CarDetails::ExtractCar(ARArchive& archive, const std::shared_ptr<CarInfo>& selected,
                            std::shared_ptr<TStringList> tuneFileTemplates) {
  // The old data goes before anything is read, so a failed extraction leaves an empty model with
  // car already set to the new selection.
  Clear();
  car = selected;
  paintjobSuffixes.clear();
  paintjobSuffixesValid = false;

  const auto progress = ShowProgressWindow("Extracting the car...", 7);
  const std::string geometryPath = "geometry/" + car->baseName;
  auto geometry = archive.ExtractFile(geometryPath + ".pkg");
  // A stream without data is how a missing entry shows here.
  if (geometry->Size() == 0) {
    MessageDlg("Cannot extract geometry file.", mtError, mbOK, 0);
    return false;
  }
  progress->SetProgress(2);
  LoadGeometry(*geometry, model);
  geometry.reset();
  progress->SetProgress(3);

  CVertex carHitch, trailerHitch;
  LoadMatrices(archive, 0, "", carHitch);
  progress->SetProgress(4);

  const auto trailer = archive.ExtractFile(geometryPath + "_trailer.pkg");
  if (trailer->Size() != 0) {
    // Taken before the trailer is loaded, since its meshes are appended after the car's.
    const int firstTrailerMesh = model.meshes.Count();
    LoadGeometry(*trailer, model);
    progress->SetProgress(5);
    LoadMatrices(archive, firstTrailerMesh, "_trailer", trailerHitch);
    progress->SetProgress(6);
    // Needs both hitch points, which the two LoadMatrices calls fill in.
    JoinTrailer(firstTrailerMesh, carHitch, trailerHitch);
  }

  // Only the faces are dropped, so mesh indices and vertices stay valid for later moves.
  HideAuxiliaryMeshes();
  if (tuneFileTemplates) ReadTuneFiles(archive, *tuneFileTemplates);

  PaintjobVariants paintjobs = FindPaintjobSuffixes(model);
  paintjobCount = paintjobs.count;
  paintjobSuffixes = std::move(paintjobs.suffixes);
  paintjobSuffixesValid = paintjobs.suffixesValid;
  return true;
}

// Moves the trailer's meshes so that its hitch meets the car's, one unit
// further back on z.
void CarDetails::JoinTrailer(int firstTrailerMesh, const CVertex& carHitch, const CVertex& trailerHitch) {
  const CVertex offset = carHitch - trailerHitch;
  for (int m = firstTrailerMesh; m < model.meshes.Count(); ++m) {
    CListDebug<CVertex>& vertices = model.meshes.Item(m)->vertices;
    for (int v = 0; v < vertices.Count(); ++v) {
      CVertex& vertex = *vertices.Item(v);
      vertex.x += offset.x;
      vertex.y += offset.y;
      // With the car's hitch at z -5 and the trailer's at 2, the offset is -7 and each vertex
      // moves by -6, which puts the trailer's hitch at -4.
      vertex.z += offset.z + 1.0f;
    }
  }
}

void CarDetails::HideAuxiliaryMeshes() {
  for (int m = 0; m < model.meshes.Count(); ++m) {
    CMesh& mesh = *model.meshes.Item(m);
    if (IsAuxiliary(mesh)) mesh.faces.Clear();
  }
}

void CarDetails::ReadTuneFiles(ARArchive& archive, const TStringList& tuneFileTemplates) {
  for (const std::string& fileTemplate : tuneFileTemplates) {
    const std::string path = TuneFilePath(fileTemplate, car->baseName);
    const auto content = archive.ExtractFile(path);
    // A template without a file gets no entry, and FindParameter then returns -1 for its rows.
    if (content->Size() == 0) continue;
    auto lines = std::make_shared<TStringList>();
    lines->LoadFromStream(*content);
    // Keyed by the template, not the car's path, because tuning rows look their file up by
    // template.
    tuneFiles[fileTemplate] = lines;
  }
}
