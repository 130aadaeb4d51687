#pragma once
// The directory of a ZIP archive in memory, and the engine that writes new
// archives from it by copying entry data raw (extract, delete, merge).

#include "rtl/Exceptions.h"
#include "rtl/Files.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TStream;
class TStringList;

// Entry names are held lower case, at most this many bytes, zero-terminated.
constexpr int MaxZipNameLength = 255;
// The write buffer of the archive files written, which gathers each entry's
// header and data into few large writes.
constexpr int64_t ZipWriteBufferSize = 1 << 20;

// Raised when a write is refused rather than done wrong: the source no longer
// holds an entry's local header where its directory says, or the archive
// would not fit the format (more than 65,535 entries, an offset past 4 GB).
class EZipRefused : public EStreamError {
public:
  explicit EZipRefused(const std::string& message) : EStreamError(message) {}
};
// A package whose directory cannot be read whole: a name longer than the name
// field holds, or no ZIP image.
class EZipPackageRefused : public EZipRefused {
public:
  explicit EZipPackageRefused(const std::string& message) : EZipRefused(message) {}
};

// One local header; sizes and name are the central entry's.
struct TZipFileHeader {
  uint8_t Signature[4] = {};
  uint16_t Version = 0;
  uint16_t Flags = 0;
  uint16_t Method = 0;
  uint32_t DateTime = 0;
  uint32_t CRC32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint16_t FileNameLength = 0;
  uint16_t ExtraFieldLength = 0;
  char FileName[MaxZipNameLength + 1] = {};
  uint32_t HeaderOffset = 0;     // the local header in Source
  uint32_t DataOffset = 0;       // first data byte in Source
  const TStream* Source = nullptr;  // only compared, never read through

  // The held name bytes (at most MaxZipNameLength of FileNameLength).
  std::string_view Name() const;
};

// One central directory entry.
struct TZipDirectory {
  uint8_t Signature[4] = {};
  uint8_t VersionMadeBy[2] = {};
  uint8_t VersionNeeded[2] = {};
  uint16_t Flags = 0;
  uint16_t Method = 0;
  uint32_t DateTime = 0;
  uint32_t CRC32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint16_t FileNameLength = 0;
  uint16_t ExtraFieldLength = 0;
  uint16_t CommentLength = 0;
  uint16_t DiskNumberStart = 0;
  uint16_t InternalAttributes = 0;
  uint32_t ExternalAttributes = 0;
  uint32_t LocalHeaderOffset = 0;
  char FileName[MaxZipNameLength + 1] = {};

  std::string_view Name() const;
};

struct TZIPEnd {
  uint8_t Signature[4] = {};
  uint16_t DiskNumber = 0;
  uint16_t CentralDirDisk = 0;
  uint16_t EntriesOnDisk = 0;
  uint16_t TotalEntries = 0;
  uint32_t CentralDirSize = 0;
  uint32_t CentralDirOffset = 0;
  uint16_t CommentLength = 0;
};

// Owning record lists; records keep their addresses when a list is sorted.
using TZipFileHeaders = std::vector<std::unique_ptr<TZipFileHeader>>;
using TZipDirectories = std::vector<std::unique_ptr<TZipDirectory>>;

int CompareFileHeaders(const TZipFileHeader& a, const TZipFileHeader& b);
int CompareDirectories(const TZipDirectory& a, const TZipDirectory& b);
// Glob match of zero-terminated strings: "*" any run (also "/"), "?" one character.
bool MatchPattern(const char* name, const char* pattern);

class TMyZIP {
public:
  TMyZIP() = default;
  virtual ~TMyZIP();
  TMyZIP(const TMyZIP&) = delete;
  TMyZIP& operator=(const TMyZIP&) = delete;

  // --- reading ---
  // Raises the platform's file-open error when the file cannot be opened.
  bool Open(const std::string& path);
  // The stream stays the caller's and must outlive the use of Stream.
  bool Open(TStream* stream);
  void ClearLists();
  // True when the last open read a whole, consistent directory: an end
  // record, as many central entries as it counts, a local header for each
  // and no name longer than the name field. Only such an archive may be
  // rewritten without losing or merging entries.
  bool DirectoryComplete() const { return directoryComplete_; }

  static bool CheckID(const uint8_t* buffer, const std::string& id);
  static TZIPEnd ReadEnd(TStream& stream);
  static TZipDirectory ReadDirectory(TStream& stream);
  static TZipDirectories ReadFileDirectories(TStream& stream);
  static TZipFileHeader ReadFileHeader(TStream& stream, int centralNameLength);
  TZipFileHeaders ReadFileHeaders(TStream& stream);

  // --- writing (patterns: none matches nothing) ---
  bool Extract(const TStringList* patterns, TStream* stream);
  bool Extract(const TStringList* patterns, const std::string& path);
  // Writes the archive without the matching entries into a new file at path,
  // or into destination.
  bool DeleteEntries(const TStringList* patterns, const std::string& path);
  bool DeleteEntries(const TStringList* patterns, TStream& destination);
  bool CopyArchive(const std::string& path);
  // Writes the archive merged with the ZIP image in package (none adds
  // nothing) into destination. Raises EZipPackageRefused when the package's
  // directory cannot be read whole.
  bool Add(TStream* package, TStream* destination);
  bool Add(const std::string& packagePath, const std::string& destinationPath);

  static void WriteFileHeader(TStream& stream, const TZipFileHeader& header);
  static void WriteDirectory(TStream& stream, const TZipDirectory& entry);
  static void WriteEnd(TStream& stream, const TZIPEnd& end);

  static bool CompareString(const std::string& name, const std::string& pattern);
  static bool IsOnTheList(const std::string& name, const TStringList* patterns);
  static void CopyData(TStream& source, uint32_t offset, uint32_t count, TStream& dest);

  void CopyFilesEntries(TStream& source, TStream& dest, int& count, const TStringList* patterns,
                        bool wanted);
  void CopyDirEntries(TStream& dest, const TStringList* patterns, bool wanted);
  static TZipFileHeaders CreateCommonFileList(const TZipFileHeaders& archive,
                                              const TZipFileHeaders& package);
  static TZipDirectories CreateCommonDirList(const TZipDirectories& archive,
                                             const TZipDirectories& package);
  static void MergeFiles(TStream& archive, TStream& package, TStream& dest,
                         TZipFileHeaders& headers, TZipDirectories& directories);
  static void MergeDirs(TStream& dest, TZipDirectories& directories);

  // Other code only reads them. This object remembers their name order and
  // where each name stands until an open, ClearLists or a change of a
  // list's length or storage; only it renames or reorders records in place.
  TZipFileHeaders FileHeaders;
  TZipDirectories FileDirectories;
  TZIPEnd ZipEnd;
  std::string FileName;
  TStream* Stream = nullptr;
  TFileIdentity Identity;  // of the file that the last open by path read

private:
  // What tells that the lists still hold the records they held: their
  // lengths and storage.
  struct ListsShape {
    size_t headerCount = 0, directoryCount = 0;
    const void* headers = nullptr;
    const void* directories = nullptr;
    bool operator==(const ListsShape&) const = default;
  };
  ListsShape Shape() const;
  bool InKnownOrder() const { return orderedShape_ == Shape(); }
  // Sorts each list that is not in name order, and remembers that both are.
  void PutInNameOrder();
  void ForgetOrder();

  // Ascending positions of the paired entries whose pattern-list test equals wanted.
  std::vector<size_t> Selection(const TStringList* patterns, bool wanted);
  std::vector<size_t> MatchedByIndex(const std::vector<std::string>& comparedNames);
  std::vector<size_t> MatchedByScan(const TStringList& patterns) const;

  // Writes the selected entries, their directory and the end record into dest.
  void WriteSelection(TStream& source, TStream& dest, const TStringList* patterns, bool wanted);

  bool directoryComplete_ = false;
  // The shape of the lists when they were last in name order.
  std::optional<ListsShape> orderedShape_;
  // Positions in the ordered lists by compared name, built on first use.
  std::optional<std::unordered_multimap<std::string, size_t>> positionsByName_;
};
