// Reads a ZIP directory from arbitrary bytes, then extracts and merges what it listed.

#include "archive/ARArchive.h"
#include "archive/ZipViewer.h"
#include "rtl/Exceptions.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"

#include <cstddef>
#include <cstdint>

namespace {

void ExtractListed(TMyZIP& zip) {
  std::vector<std::string> names;
  for (const auto& entry : zip.FileDirectories) names.emplace_back(entry->Name());
  // At most four entries are extracted, which bounds the work per input however many the directory
  // lists.
  for (size_t i = 0; i < names.size() && i < 4; ++i) {
    TStringList patterns;
    patterns.Add(names[i]);
    auto image = std::make_shared<TMemoryStream>();
    zip.Extract(&patterns, image.get());
    ARArchive::ExtractFromZip(image, names[i]);
  }
}

// Takes the first listed name if there is one, so that the merge meets an entry of the same name;
// an empty directory gets a new file instead.
void MergeOneFile(TMyZIP& zip) {
  const std::string name = zip.FileDirectories.empty() ? "tune/new.txt" : std::string(zip.FileDirectories[0]->Name());
  auto data = std::make_shared<TMemoryStream>();
  data->WriteBuffer("changed content", 15);
  auto package = std::make_shared<TMemoryStream>();
  ARArchive::AddToZip(package, data, name);
  TMemoryStream merged;
  zip.Add(package.get(), &merged);
  // The merged result goes through the directory reader again, so the writer's output is exercised
  // as input too.
  TMyZIP written;
  written.Open(&merged);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream archive;
  archive.WriteBuffer(data, static_cast<int64_t>(size));
  TMyZIP zip;
  zip.Open(&archive);
  // A lying size or offset ends a copy with a stream error.
  try {
    ExtractListed(zip);
  } catch (const EStreamError&) {
  }
  // A separate try block: a stream error during extraction must not keep the merge from running.
  try {
    MergeOneFile(zip);
  } catch (const EStreamError&) {
  }
  return 0;
}
