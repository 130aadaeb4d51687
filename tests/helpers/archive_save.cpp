// Saves one entry into an archive, as another instance of the editor would:
//   archive_save ARCHIVE NAME CONTENT
// Opens the archive, writes "opened" and a newline, waits for the end of its
// input, then merges the entry into the archive. Exit code 0 when the save
// returned true, 1 when it returned false, 2 when it could not be made.

#include "archive/ARArchive.h"
#include "rtl/Streams.h"

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  ARArchive archive;
  if (!archive.Open(argv[1])) return 2;
  std::puts("opened");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  try {
    auto data = std::make_shared<TMemoryStream>();
    data->WriteBuffer(argv[3], static_cast<int64_t>(std::strlen(argv[3])));
    auto package = std::make_shared<TMemoryStream>();
    if (!ARArchive::AddToZip(package, data, argv[2])) return 2;
    return archive.AddFiles(package) ? 0 : 1;
  } catch (const std::exception&) {
    return 2;
  }
}
