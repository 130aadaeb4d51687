// Archive operations on a large archive, against Info-ZIP's unzip and zip and
// against the durable copy of the archive (cp, then sync of the copy). Every
// operation runs in a process of its own (bench_ARArchive_op, which links
// nothing but the archive code), so that its wall time and peak memory are
// measured alike for this program and for the tools. The lock and identity
// check of a rewrite is timed in this process, by rewrites of a read-only copy.
//
//   bench_ARArchive [directory]   (default: a fresh directory under /tmp)

#include "archive/ARArchive.h"
#include "bench/ArchiveBenchData.h"
#include "bench/ProcessFigures.h"
#include "rtl/Streams.h"
#include "support/ArchiveFixture.h"
#include "support/TempDir.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Half the entries incompressible and stored, half text and deflated.
std::vector<FixtureEntry> MakeEntries(size_t storedSize, size_t textSize) {
  std::mt19937 random(42);
  std::vector<FixtureEntry> entries;
  for (int i = 0; i < kEntries / 2; ++i) {
    std::string data;
    AppendNoise(data, storedSize, random);
    entries.push_back({DataName(i), std::move(data), false});
    std::string text;
    AppendWords(text, textSize, random);
    entries.push_back({TextName(i), std::move(text), true});
  }
  return entries;
}

void PrintRow(const char* label, const Figure& ours, const char* toolLabel, const Figure& tool) {
  std::printf("%-28s %9.1f ms %8ld KB | %-22s %9.1f ms %8ld KB | ratio %5.2f\n", label, ours.seconds * 1000,
              ours.peakKilobytes, toolLabel, tool.seconds * 1000, tool.peakKilobytes, ours.seconds / tool.seconds);
}

// The steps a rewrite takes before it writes (resolve links, open and lock
// the archive, compare its identity, test that it may be written), timed on a
// read-only copy, where every rewrite stops at the refusal. Mean of many.
double LockAndIdentityCheckSeconds(const std::string& readOnlyCopy) {
  constexpr int kChecks = 2000;
  ARArchive archive;
  archive.Open(readOnlyCopy);
  const auto package = std::make_shared<TMemoryStream>();
  int refused = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kChecks; ++i)
    if (!archive.AddFiles(package) && archive.Refusal() == TRewriteRefusal::None) ++refused;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (refused != kChecks) std::fprintf(stderr, "%d of %d rewrites were not refused as read-only\n", kChecks - refused, kChecks);
  return seconds / kChecks;
}

// Written by a child process, so that this one stays small for the ones it starts.
void WriteBenchArchive(const std::string& archive, size_t storedSize, size_t textSize) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    WriteArchive(archive, MakeEntries(storedSize, textSize));
    _exit(0);
  }
  waitpid(child, nullptr, 0);
}

void Bench(const std::string& self, const std::string& dir, const char* title, size_t storedSize, size_t textSize) {
  const std::string archive = dir + "bench.ar";
  const std::string copy = dir + "copy.ar";
  const std::string readOnly = dir + "readonly.ar";
  WriteBenchArchive(archive, storedSize, textSize);
  std::printf("\n%s: %d entries, %.1f MB\n", title, kEntries,
              static_cast<double>(std::filesystem::file_size(archive)) / 1e6);

  // The changed file for zip's update, under the entry's own name.
  std::filesystem::create_directories(dir + "update/tune");
  WriteWholeFile(dir + "update/" + TextName(7), std::string(1024, 'c'));

  // Each measured run starts with nothing left to write back: a fresh copy,
  // already on the disk, for the operations that change it.
  const std::vector<std::string> fresh = {"sh", "-c", "cp '" + archive + "' '" + copy + "' && sync"};
  const std::vector<std::string> clean = {"sh", "-c", "rm -f '" + copy + "' && sync"};
  const Figure cpSync = Measure({"sh", "-c", "cp '" + archive + "' '" + copy + "' && sync '" + copy + "'"}, clean);
  const Figure list = Measure({"unzip", "-l", archive});
  const Figure print = Measure({"unzip", "-p", archive, TextName(7)});
  const Figure zipUpdate = Measure({"sh", "-c", "cd '" + dir + "update' && zip -q '" + copy + "' '" + TextName(7) + "'"},
                                   fresh);
  const Figure open = Measure({self, "open", archive});
  const Figure extract = Measure({self, "extract", archive});
  const Figure merge = Measure({self, "merge", copy}, fresh);
  const Figure remove = Measure({self, "delete", copy}, fresh);

  PrintRow("Open (directory read)", open, "unzip -l (lists)", list);
  PrintRow("Open + ExtractFile (1 entry)", extract, "unzip -p (1 entry)", print);
  PrintRow("AddFiles (1 KB changed)", merge, "cp + sync (durable)", cpSync);
  PrintRow("AddFiles (1 KB changed)", merge, "zip update of a copy", zipUpdate);
  PrintRow("DeleteFiles (10 entries)", remove, "cp + sync (durable)", cpSync);
  std::filesystem::copy_file(archive, readOnly);
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
  std::printf("%-28s %9.3f ms per rewrite\n", "lock and identity check", LockAndIdentityCheckSeconds(readOnly) * 1000);
  for (const std::string& file : {archive, copy, readOnly}) std::filesystem::remove(file);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string self = SiblingProgram("bench_ARArchive_op");
  TempDir scratch;
  const std::string dir = argc == 2 ? std::filesystem::absolute(argv[1]).string() + "/" : scratch.Path();
  std::printf("Fastest of %d runs; wall time and peak resident memory of each process.\n", kMeasuredRuns);
  Bench(self, dir, "Large archive", 90 * 1024, 40 * 1024);
  // The same entry count with little data: memory should not follow the data size.
  Bench(self, dir, "Small archive", 256, 256);
  return 0;
}
