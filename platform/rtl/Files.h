#pragma once
// File and path functions of the run-time library. The path separator is "/".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

constexpr char PathDelim = '/';

bool FileExists(const std::string& fileName);  // an existing file that is not a directory
bool DirectoryExists(const std::string& directory);
bool DeleteFile(const std::string& fileName);  // true when the file was deleted
bool RenameFile(const std::string& oldName, const std::string& newName);
// True when the file has no write bit in its mode or this user may not write it.
bool FileIsReadOnly(const std::string& fileName);
// The path with every symbolic link resolved; the path itself when that fails.
std::string ResolveSymbolicLinks(const std::string& path);
// Forces the directory's entries (names created, renamed, deleted) onto the disk.
bool FlushDirectory(const std::string& directory);

// What tells one file from another, and one version of a file from the next.
// The status-change time moves with every write, rename or change of owner
// or mode, and no ordinary program can set it back.
struct TFileIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t Size = 0;
  int64_t ModifiedSeconds = 0;
  int64_t ModifiedNanoseconds = 0;
  int64_t ChangedSeconds = 0;
  int64_t ChangedNanoseconds = 0;

  bool SameFile(const TFileIdentity& other) const { return Device == other.Device && Inode == other.Inode; }
  bool operator==(const TFileIdentity&) const = default;
};
// The identity of the file at path (links followed); none when nothing is there.
std::optional<TFileIdentity> FileIdentity(const std::string& path);
// The identity of an open file.
std::optional<TFileIdentity> HandleIdentity(int handle);
// Whether path names the file open as handle.
bool NamesOpenFile(const std::string& path, int handle);

enum class TReplaceResult {
  Replaced,       // target now names the replacement
  TargetChanged,  // target no longer named the open file: nothing moved
  Failed,         // the file system refused; the replacement stays at its name
};
// Moves replacement over target, but only while target still names the file
// open as handle: the two names are exchanged, and exchanged back when the
// file that came off target is another one. Where the file system cannot
// exchange, RenameOverOpenFile does the work.
TReplaceResult ReplaceOpenFile(const std::string& replacement, const std::string& target, int handle);
// Checks that target names the file open as handle, then renames
// replacement over it.
TReplaceResult RenameOverOpenFile(const std::string& replacement, const std::string& target, int handle);

std::string ExtractFilePath(const std::string& fileName);  // up to and including the last "/"
std::string ExtractFileName(const std::string& fileName);
std::string ExtractFileExt(const std::string& fileName);  // from the last "." of the name on
std::string IncludeTrailingPathDelimiter(const std::string& path);

// The full path of the running executable.
std::string ExecutablePath();

// The folder for temporary files, ending in "/": TMPDIR when it is set and
// not empty, else /tmp.
std::string TemporaryDirectory();
// Creates a new empty file of mode 0600 at pathPrefix followed by six
// characters chosen so that nothing was at that name (mkstemp): never through
// a symbolic link, never a file that was there before. Its path; empty, with
// errno telling why, when no file can be created.
std::string CreateUniqueFile(const std::string& pathPrefix);

// File attributes, as the class library numbers them.
enum : int {
  faReadOnly = 0x01,
  faHidden = 0x02,
  faSysFile = 0x04,
  faVolumeID = 0x08,
  faDirectory = 0x10,
  faArchive = 0x20,
  faAnyFile = 0x3F,
};

struct TSearchRec {
  std::string Name;
  int Attr = 0;
  int64_t Size = 0;

  struct Search;
  std::shared_ptr<Search> search;
};

// Finds the entries of a directory whose names match the mask of path
// ("dir/*.txt": "*" any run, "?" one character, ASCII case ignored).
// Directories are found only when attr holds faDirectory. Result 0 when an
// entry was found.
int FindFirst(const std::string& path, int attr, TSearchRec& found);
int FindNext(TSearchRec& found);
void FindClose(TSearchRec& found);

// Matches name against a mask of "*" and "?" without regard to ASCII case.
bool MatchesMask(const std::string& name, const std::string& mask);
