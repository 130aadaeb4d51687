// One archive operation of the archive benchmark, run as a process of its own:
//   bench_ARArchive_op open|extract|merge|delete ARCHIVE

#include "archive/ARArchive.h"
#include "bench/ArchiveBenchNames.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"

namespace {

int RunOperation(const std::string& operation, const std::string& path) {
  ARArchive archive;
  if (!archive.Open(path)) return 1;
  if (operation == "open") return 0;
  if (operation == "extract") return archive.ExtractFile(TextName(7))->Size() > 0 ? 0 : 1;
  if (operation == "merge") {
    auto data = std::make_shared<TMemoryStream>();
    const std::string changed(1024, 'c');
    data->WriteBuffer(changed.data(), static_cast<int64_t>(changed.size()));
    auto package = std::make_shared<TMemoryStream>();
    return ARArchive::AddToZip(package, data, TextName(7)) && archive.AddFiles(package) ? 0 : 1;
  }
  if (operation == "delete") {
    auto patterns = std::make_shared<TStringList>();
    for (int i = 0; i < 10; ++i) patterns->Add(DataName(i * 100));
    return archive.DeleteFiles(patterns) ? 0 : 1;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) { return argc == 3 ? RunOperation(argv[1], argv[2]) : 2; }
