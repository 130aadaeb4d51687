#pragma once
// AR archive fixtures: ZIP images written by hand with zlib, a reader of
// ZIP files of its own, and the Info-ZIP tools.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct FixtureEntry {
  std::string name;
  std::string data;
  bool deflate = true;
  bool encrypted = false;  // the encryption flag only: the data stays plain
};

struct ZipImageOptions {
  bool extraFields = false;  // local and central extra fields of different lengths
  bool comments = false;     // entry comments and an archive comment
  std::string archiveComment = "archive comment";  // the archive comment that comments writes
};

std::string MakeZipImage(const std::vector<FixtureEntry>& entries, ZipImageOptions options = {});
void WriteArchive(const std::string& path, const std::vector<FixtureEntry>& entries, ZipImageOptions options = {});
// Overwrites the little-endian field at byte offset at of an image.
void PatchU16(std::string& bytes, size_t at, uint16_t value);
void PatchU32(std::string& bytes, size_t at, uint32_t value);
// Every entry of a ZIP file, name -> uncompressed bytes, read with this writer's own reader.
std::map<std::string, std::string> ReadArchiveEntries(const std::string& path);
// The same for a ZIP image in memory.
std::map<std::string, std::string> ReadImageEntries(const std::string& image);
// Raw compressed bytes of each entry, for "kept identical" checks.
std::map<std::string, std::string> ReadCompressedEntries(const std::string& path);
// Name and raw stored bytes of every entry of a ZIP image, in the order of
// the central directory (duplicates kept).
std::vector<std::pair<std::string, std::string>> ReadStoredEntries(const std::string& image);
// The entry names in the order of the central directory.
std::vector<std::string> ReadEntryNames(const std::string& path);
bool UnzipTestPasses(const std::string& path);  // runs `unzip -tq`

// How Info-ZIP zip writes an archive.
enum class InfoZip {
  kNoExtraFields,  // -X
  kPlain,          // with its extra fields
  kStreamed,       // -X, written to a pipe: every entry with a data descriptor and a local CRC of 0
};
// Writes the entries as files into a scratch directory and archives them with
// Info-ZIP zip (stored or deflated per entry).
void WriteInfoZipArchive(const std::string& path, const std::vector<FixtureEntry>& entries, InfoZip style);

