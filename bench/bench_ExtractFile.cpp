// ExtractFile of a 300 MB stored and a 300 MB deflated entry: wall time and
// peak resident memory of a process that opens the archive and extracts the
// one entry, against 2.5 x (compressed + uncompressed size) + 16 MB.
//
//   bench_ExtractFile [directory]            (default: a fresh directory under /tmp)
//   bench_ExtractFile --extract ARCHIVE NAME (the measured process; prints its VmHWM)
//
// The archive is written by Info-ZIP zip from files written in pieces, so that
// this process stays small; it links nothing but the archive code.

#include "archive/ARArchive.h"
#include "archive/ZipViewer.h"
#include "rtl/Streams.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 3;
constexpr size_t kEntrySize = 300'000'000;
constexpr size_t kPiece = 1 << 20;
const char* const kStoredName = "texture/stored.bin";
const char* const kDeflatedName = "tune/deflated.txt";

// The measured operation: prints the entry's size and the peak resident memory in KB.
int ExtractAndReport(const std::string& archivePath, const std::string& name) {
  ARArchive archive;
  if (!archive.Open(archivePath)) return 1;
  const int64_t size = archive.ExtractFile(name)->Size();
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) std::printf("%lld %ld\n", static_cast<long long>(size), std::atol(line.c_str() + 6));
  return size > 0 ? 0 : 1;
}

// Incompressible bytes for the stored entry, word-like text for the deflated one.
void WriteEntryFile(const std::string& path, bool text) {
  std::mt19937_64 random(42);
  const char* words[] = {"mass", "power", "gear", "brake", "steer", "wheel", "=", "\r\n", "1200", "0.35", "rpm"};
  std::ofstream out(path, std::ios::binary);
  std::string piece;
  for (size_t written = 0; written < kEntrySize; written += piece.size()) {
    piece.clear();
    while (piece.size() < kPiece) {
      if (text) {
        piece += words[random() % 11];
        piece += ' ';
      } else {
        const uint64_t bits = random();
        piece.append(reinterpret_cast<const char*>(&bits), sizeof bits);
      }
    }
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

struct Figure {
  double seconds = 1e9;
  long peakKilobytes = 0;
};

Figure Measure(const std::string& self, const std::string& archive, const std::string& name, int64_t expectedSize) {
  Figure figure;
  for (int run = 0; run < kRuns; ++run) {
    const std::string command = "'" + self + "' --extract '" + archive + "' '" + name + "'";
    const auto start = std::chrono::steady_clock::now();
    FILE* child = popen(command.c_str(), "r");
    long long size = 0;
    long peak = 0;
    const bool read = child != nullptr && std::fscanf(child, "%lld %ld", &size, &peak) == 2;
    const bool succeeded = child != nullptr && pclose(child) == 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!read || !succeeded || size != expectedSize) std::fprintf(stderr, "extraction of %s failed\n", name.c_str());
    figure.seconds = std::min(figure.seconds, seconds);
    figure.peakKilobytes = std::max(figure.peakKilobytes, peak);
  }
  return figure;
}

void Bench(const std::string& self, const std::string& dir) {
  const std::string archivePath = dir + "bench.ar";
  WriteBenchArchive(dir);
  TMyZIP zip;
  zip.Open(archivePath);
  std::printf("Fastest of %d runs; peak resident memory of the extracting process (VmHWM).\n", kRuns);
  std::printf("%-20s %10s %10s %10s %10s %10s %6s\n", "entry", "stored MB", "size MB", "time ms", "peak MB",
              "goal MB", "ratio");
  for (const auto& entry : zip.FileDirectories) {
    const std::string name(entry->Name());
    const double compressed = entry->CompressedSize;
    const double size = entry->UncompressedSize;
    const Figure figure = Measure(self, archivePath, name, entry->UncompressedSize);
    const double peak = figure.peakKilobytes * 1024.0;
    const double goal = 2.5 * (compressed + size) + 16 * 1024 * 1024;
    std::printf("%-20s %10.1f %10.1f %10.1f %10.1f %10.1f %6.2f\n", name.c_str(), compressed / 1e6, size / 1e6,
                figure.seconds * 1000, peak / 1e6, goal / 1e6, peak / (compressed + size));
  }
  std::filesystem::remove(archivePath);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--extract") return ExtractAndReport(argv[2], argv[3]);
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  if (argc == 2) {
    Bench(self, std::string(argv[1]) + "/");
    return 0;
  }
  std::string scratch = (std::filesystem::temp_directory_path() / "garvel-bench-XXXXXX").string();
  if (mkdtemp(scratch.data()) == nullptr) return 1;
  Bench(self, scratch + "/");
  std::filesystem::remove_all(scratch);
  return 0;
}
