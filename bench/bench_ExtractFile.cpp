// ExtractFile of a 300 MB stored and a 300 MB deflated entry: wall time and
// peak resident memory of a process that opens the archive and extracts the
// one entry (bench_ARArchive_op extract), against the goal of 1.25 x
// (compressed + uncompressed size) + 16 MB.
//
//   bench_ExtractFile [directory]   (default: a fresh directory under /tmp)
//
// The archive is written by Info-ZIP zip from files written in pieces, so that
// this process stays small.

#include "archive/ZipViewer.h"
#include "bench/ArchiveBenchData.h"
#include "bench/ProcessFigures.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr size_t kEntrySize = 300'000'000;
constexpr size_t kPiece = 1 << 20;
const char* const kStoredName = "texture/stored.bin";
const char* const kDeflatedName = "tune/deflated.txt";

// Incompressible bytes for the stored entry, word-like text for the deflated one.
void WriteEntryFile(const std::string& path, bool text) {
  std::mt19937 random(42);
  std::ofstream out(path, std::ios::binary);
  std::string piece;
  for (size_t written = 0; written < kEntrySize; written += piece.size()) {
    piece.clear();
    if (text)
      AppendWords(piece, kPiece, random);
    else
      AppendNoise(piece, kPiece, random);
    piece.resize(std::min(piece.size(), kEntrySize - written));
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
}

void WriteBenchArchive(const std::string& dir) {
  std::filesystem::create_directories(dir + "texture");
  std::filesystem::create_directories(dir + "tune");
  WriteEntryFile(dir + kStoredName, false);
  WriteEntryFile(dir + kDeflatedName, true);
  const std::string command = "cd '" + dir + "' && zip -X -q -0 bench.ar " + kStoredName + " && zip -X -q -6 bench.ar " +
                              kDeflatedName + " && rm -r texture tune";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "zip failed\n");
}

void Bench(const std::string& op, const std::string& dir) {
  const std::string archivePath = dir + "bench.ar";
  WriteBenchArchive(dir);
  TMyZIP zip;
  zip.Open(archivePath);
  std::printf("Fastest of %d runs; peak resident memory of the extracting process.\n", kMeasuredRuns);
  std::printf("%-20s %10s %10s %10s %10s %10s %6s\n", "entry", "stored MB", "size MB", "time ms", "peak MB",
              "goal MB", "ratio");
  bool met = true;
  for (const auto& entry : zip.FileDirectories) {
    const std::string name(entry->Name());
    const double compressed = entry->CompressedSize;
    const double size = entry->UncompressedSize;
    const Figure figure = Measure({op, "extract", archivePath, name});
    const double peak = figure.peakKilobytes * 1024.0;
    const double goal = 1.25 * (compressed + size) + 16 * 1024 * 1024;
    met = met && peak <= goal;
    std::printf("%-20s %10.1f %10.1f %10.1f %10.1f %10.1f %6.2f\n", name.c_str(), compressed / 1e6, size / 1e6,
                figure.seconds * 1000, peak / 1e6, goal / 1e6, peak / (compressed + size));
  }
  std::printf("peak at most 1.25 x (stored + size) + 16 MB: %s\n", met ? "met" : "NOT MET");
  std::filesystem::remove(archivePath);
}

}  // namespace

int main(int argc, char** argv) {
  TempDir scratch;
  const std::string dir = argc == 2 ? std::filesystem::absolute(argv[1]).string() + "/" : scratch.Path();
  Bench(SiblingProgram("bench_ARArchive_op"), dir);
  return 0;
}
