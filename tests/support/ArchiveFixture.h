#pragma once
// AR archive fixtures: ZIP images written by hand with zlib, a reader of
// ZIP files of its own, and the Info-ZIP tools.

#include <map>
#include <memory>
#include <string>
#include <vector>

class TMemoryStream;

struct FixtureEntry {
  std::string name;
  std::string data;
  bool deflate = true;
  bool encrypted = false;  // the encryption flag only: the data stays plain
};

struct ZipImageOptions {
  bool extraFields = false;  // local and central extra fields of different lengths
  bool comments = false;     // entry comments and an archive comment
};

std::string MakeZipImage(const std::vector<FixtureEntry>& entries, ZipImageOptions options = {});
void WriteArchive(const std::string& path, const std::vector<FixtureEntry>& entries, ZipImageOptions options = {});
// Every entry of a ZIP file, name -> uncompressed bytes, read with this writer's own reader.
std::map<std::string, std::string> ReadArchiveEntries(const std::string& path);
// Raw compressed bytes of each entry, for "kept identical" checks.
std::map<std::string, std::string> ReadCompressedEntries(const std::string& path);
// The entry names in the order of the central directory.
std::vector<std::string> ReadEntryNames(const std::string& path);
bool UnzipTestPasses(const std::string& path);  // runs `unzip -tq`

// Writes the entries as files into a scratch directory and archives them with
// Info-ZIP zip (stored or deflated per entry); plainZip false adds -X (no extra fields).
void WriteInfoZipArchive(const std::string& path, const std::vector<FixtureEntry>& entries, bool plainZip);

