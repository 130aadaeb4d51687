#pragma once
// Camera presets: the "*.txt" files of a folder, one preset per file, each
// able to replace one of a car's camera files.

#include "rtl/Streams.h"
#include "rtl/StringList.h"

#include <memory>
#include <string>
#include <vector>

struct CameraSetting {
  std::string name;  // the file name without ".txt"
  std::shared_ptr<TStringList> lines;
};

// The presets of the folder, in the order the file search finds them.
// A found entry that cannot be read raises the file-open error.
std::vector<std::shared_ptr<CameraSetting>> LoadCameraSettings(const std::string& folder);

std::shared_ptr<TStringList> GetCameraNames(const std::vector<std::shared_ptr<CameraSetting>>& settings);

// The preset's lines, each ending in CR LF; the stream is left at its end.
std::shared_ptr<TMemoryStream> CreateCameraStream(const CameraSetting& setting);
