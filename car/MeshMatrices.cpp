// The ".mtx" placement of the car's meshes and the wheel moves of optical
// tuning, saved back into the archive.

#include "car/CarDetails.h"

#include "progress/ProcessForm.h"
#include "archive/ARArchive.h"
#include "car/UpdatePackage.h"
#include "rtl/Streams.h"
#include "rtl/Text.h"

namespace {

// A mesh's name up to its last "_"; the whole name without one.
std::string ObjectName(const std::string& meshName) {
  // Without a "_" rfind gives npos, which substr takes as the full length. "Wheel_LF_H" gives
  // "Wheel_LF".
  return meshName.substr(0, meshName.rfind('_'));
}

}  // namespace

void CarDetails::LoadMatrices(ARArchive& archive, int firstMesh, const std::string& suffix, CVertex& hitch) {
  const int meshCount = model.meshes.Count();
  for (int m = firstMesh; m < meshCount; ++m) {
    CMesh& mesh = *model.meshes.Item(m);
    // This mesh keeps the position from its geometry and gets no matrix entry.
    if (AnsiLowerCase(mesh.name) == "trailer_h") continue;
    const std::string object = ObjectName(mesh.name);
    // For the car "abc", the suffix "_trailer" and the mesh "Axle_H" this is
    // "abc_trailer_Axle.mtx".
    const std::string fileName = car->baseName + suffix + "_" + object + ".mtx";
    const auto content = archive.ExtractFile("geometry/" + fileName);
    // A mesh without a matrix file stays where its geometry puts it.
    if (content->Size() == 0) continue;

    auto matrix = std::make_shared<CPKGMTX>();  // value-initialised: twelve zeros
    matrix->Read(*content);                     // a short file leaves the rest 0
    matrices[AnsiLowerCase(object)] = MTXData{matrix, "geometry/" + fileName};

    CVertex position;
    // Only the fourth row, the position, is applied to the vertices; the other rows are kept for
    // writing back.
    position.SetPosition(matrix->rows[3]);
    for (int v = 0; v < mesh.vertices.Count(); ++v) *mesh.vertices.Item(v) += position;
    if (AnsiLowerCase(fileName).find("hitch") != std::string::npos) hitch.SetPosition(matrix->rows[3]);
  }
}

// Moves the vertices and the stored matrix by the same amounts, so the model shown agrees with
// what SaveOpticalTuning writes. The amounts are relative: two calls with a height of 0.1 raise
// the object by 0.2.
void CarDetails::MoveObject(const std::string& name, float dHeight, float dWidth) {
  const std::string key = AnsiLowerCase(name);
  for (int m = 0; m < model.meshes.Count(); ++m) {
    CMesh& mesh = *model.meshes.Item(m);
    if (AnsiLowerCase(ObjectName(mesh.name)) != key) continue;
    for (int v = 0; v < mesh.vertices.Count(); ++v) {
      CVertex& vertex = *mesh.vertices.Item(v);
      vertex.x += dWidth;
      vertex.y += dHeight;
    }
  }
  const auto found = matrices.find(key);
  // An object without a matrix has moved in the model only, and there is nothing to save for it.
  if (found == matrices.end()) return;
  float* position = found->second.mtx->rows[3];
  position[0] += dWidth;
  position[1] += dHeight;
}

bool CarDetails::SaveOpticalTuning(ARArchive& archive) {
  const auto progress = ShowProgressWindow("Saving optical tuning settings...", 3);
  UpdatePackage package;
  for (const auto& [key, data] : matrices) {
    const auto stream = std::make_shared<TMemoryStream>();
    data.mtx->Write(*stream);
    // Leaves before the merge, so a failure here does not change the archive.
    if (!package.Add(stream, data.fileName)) return false;
  }
  progress->SetProgress(2);
  return package.MergeInto(archive);
}
