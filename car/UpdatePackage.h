#pragma once
// One update of the archive: files go into a package one by one and are
// merged in a single rewrite.

#include "rtl/Streams.h"
#include "rtl/StringList.h"

#include <memory>
#include <string>

class ARArchive;

class UpdatePackage {
public:
  // False when the file could not be put into the package.
  bool Add(const std::shared_ptr<TMemoryStream>& file, const std::string& path);
  // The lines, each followed by CR LF, as the file at path.
  bool Add(const TStringList& lines, const std::string& path);
  // Merges what was added; true without a rewrite when nothing was.
  bool MergeInto(ARArchive& archive);

private:
  std::shared_ptr<TMemoryStream> image_ = std::make_shared<TMemoryStream>();
  bool added_ = false;
};
