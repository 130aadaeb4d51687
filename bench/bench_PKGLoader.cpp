// Loads a generated PKG3 of 200,000 vertices and 300,000 faces in 400 meshes
// and prints the time and the peak memory of the load, beside the time of
// reading the file's bytes.
#include "model/PKGLoader.h"
#include "support/Pkg3Fixture.h"
#include "support/TempDir.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kMeshes = 400;
constexpr int kVerticesPerMesh = 500;
constexpr int kFacesPerMesh = 750;
// Doubles, because the figures at the end divide by them: 400 * 500 = 200,000 vertices and 400 *
// 750 = 300,000 faces.
constexpr double kVertices = double(kMeshes) * kVerticesPerMesh;
constexpr double kFaces = double(kMeshes) * kFacesPerMesh;

// A mesh of one section with five strips of 100 vertices and 150 faces each.
Pkg3Section MeshSection(int mesh) {
  // The first value runs 0 to 3, one for each of the four names in the shader lists that main
  // writes.
  Pkg3Section section{mesh % 4, {}};
  for (int s = 0; s < 5; ++s) {
    Pkg3Strip strip;
    for (int v = 0; v < kVerticesPerMesh / 5; ++v)
      strip.vertices.push_back({{float(v), float(s), float(mesh)}, {0, 1, 0}, {0.5f, 0.5f}});
    // 3 * 750 / 5 = 450 indices make 150 triangles. 7 and 100 share no factor, so the steps reach
    // all 100 vertices, and the three corners of a triangle differ: 0, 7, 14, then 21, 28, 35.
    for (int i = 0; i < 3 * kFacesPerMesh / 5; ++i) strip.indices.push_back(uint16_t((i * 7) % (kVerticesPerMesh / 5)));
    section.strips.push_back(strip);
  }
  return section;
}

// A /proc/self/status figure in bytes.
long StatusBytes(const char* field) {
  // The kernel writes lines such as "VmRSS:  1234 kB". std::stol skips the blanks and stops at the
  // unit, so this one gives 1234 * 1024 = 1,263,616. A field that is not found gives -1.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(line.find(':') + 1)) * 1024;
  return -1;
}

// On Linux, writing 5 sets VmHWM back to the current resident size. Without it the peak could be
// that of building the fixture. The temporary stream closes, and so writes, before the function
// returns.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main() {
  TempDir dir;
  const std::string file = dir.File("bench.pkg");
  {
    Pkg3Builder pkg;
    pkg.Shaders({{"Body_Red", "Glass", "Chrome", "Tyre"}, {"Body_Blue", "Glass", "Chrome", "Tyre"}});
    for (int m = 0; m < kMeshes; ++m) pkg.Mesh("MESH" + std::to_string(m) + "_H", {MeshSection(m)});
    pkg.WriteTo(file);
  }

  auto start = std::chrono::steady_clock::now();
  TMemoryStream stream;
  {
    TFileStream in(file, fmOpenRead);
    const int64_t size = in.Size();
    stream.SetSize(size);
    in.ReadBuffer(stream.Memory(), size);
  }
  const double readSeconds = Seconds(std::chrono::steady_clock::now() - start);
  const double fileBytes = double(stream.Size());

  ResetPeak();
  // Taken with the file's bytes already in memory, so they do not count towards the load's peak.
  const long before = StatusBytes("VmRSS");
  start = std::chrono::steady_clock::now();
  C3DModel model;
  LoadPKGModel(stream, model, "H", 0, true);
  const double loadSeconds = Seconds(std::chrono::steady_clock::now() - start);
  const double peak = double(StatusBytes("VmHWM") - before);

  int vertices = 0, faces = 0;
  for (int m = 0; m < model.meshes.Count(); ++m) {
    vertices += model.meshes.Item(m)->vertices.Count();
    faces += model.meshes.Item(m)->faces.Count();
  }
  std::printf("PKG3 load: %d meshes, %d vertices, %d faces, file %.1f MB\n", model.meshes.Count(), vertices, faces,
              fileBytes / 1e6);
  std::printf("read the file through TFileStream: %8.2f ms\n", readSeconds * 1e3);
  // 1e5 / kFaces is one third, so a load of 30 ms prints as 10 ms per 100,000 faces.
  std::printf("LoadPKGModel:                      %8.2f ms  (%.2f ms per 100,000 faces)\n", loadSeconds * 1e3,
              loadSeconds * 1e3 * 1e5 / kFaces);
  std::printf("peak memory of the load:           %8.1f MB  (%.1f MB per 100,000 faces)\n", peak / 1e6,
              peak / 1e6 * 1e5 / kFaces);
  // The divisor is 500,000, so the goal of 150 bytes allows a peak of 75 MB.
  std::printf("peak per vertex plus per face:     %8.1f bytes (goal: under 150)\n", peak / (kVertices + kFaces));
  return 0;
}
