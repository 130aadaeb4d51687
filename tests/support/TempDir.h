#pragma once
// A fresh directory for one test, removed with everything in it.

#include <string>

class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, ending in "/".
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + name; }

private:
  std::string path_;
};

// Whole-file helpers for fixtures.
std::string ReadWholeFile(const std::string& fileName);
// Raises std::runtime_error when the file cannot be written completely.
void WriteWholeFile(const std::string& fileName, const std::string& bytes);
