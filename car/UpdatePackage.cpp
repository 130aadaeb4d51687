/*
 * Gathers files in an in-memory ZIP image, which MergeInto then passes to the archive in a single
 * call.
 */
#include "car/UpdatePackage.h"

#include "archive/ARArchive.h"

bool UpdatePackage::Add(const std::shared_ptr<TMemoryStream>& file, const std::string& path) {
  if (!ARArchive::AddToZip(image_, file, path)) return false;
  // Set only after a success and never cleared, so a later failed Add does not stop the merge.
  added_ = true;
  return true;
}

bool UpdatePackage::Add(const TStringList& lines, const std::string& path) {
  auto file = std::make_shared<TMemoryStream>();
  lines.SaveToStream(*file);
  return Add(file, path);
}

bool UpdatePackage::MergeInto(ARArchive& archive) { return !added_ || archive.AddFiles(image_); }
