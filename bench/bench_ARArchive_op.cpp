// One archive operation of the archive benchmark, run as a process of its own:
//   bench_ARArchive_op open|merge|delete ARCHIVE
//   bench_ARArchive_op extract ARCHIVE [NAME]   (default: one text entry of the archive benchmark)
// Exit code 0 when it succeeded; an extraction succeeds when the whole entry came out.

#include "archive/ARArchive.h"
#include "bench/ArchiveBenchData.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"

namespace {

int RunOperation(const std::string& operation, const std::string& path, const std::string& name) {
  ARArchive archive;
  if (!archive.Open(path)) return 1;
  if (operation == "open") return 0;
  if (operation == "extract") return archive.ExtractFile(name)->Size() > 0 ? 0 : 1;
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

int main(int argc, char** argv) {
  if (argc == 3) return RunOperation(argv[1], argv[2], TextName(7));
  if (argc == 4 && std::string(argv[1]) == "extract") return RunOperation(argv[1], argv[2], argv[3]);
  return 2;
}
