#pragma once
// One car of the open archive, read from its ".info" description file.

#include "rtl/StringList.h"

#include <memory>
#include <string>

class ARArchive;

class CarInfo {
public:
  // The car described by the entry at path; empty when the entry has no
  // description line.
  static std::shared_ptr<CarInfo> Load(ARArchive& archive, const std::string& path);

  // The record's own lines with the first colours line rebuilt from colors,
  // the names shortened to at most 100 characters in all.
  std::shared_ptr<TStringList> GetInfoFile();

  std::string description;  // the display name
  std::string baseName;     // N in the car's archive paths
  std::shared_ptr<TStringList> colors = std::make_shared<TStringList>();  // paintjob names
  std::shared_ptr<TStringList> infoLines;
};
