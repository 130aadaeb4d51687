/*
 * Wraps POSIX calls that test, remove, rename, identify and list files, and splits path strings.
 * Replacing a file rests on identity: stat results become device and inode numbers, and a name is
 * compared with an open handle to decide whether the move may stand. A listing keeps its state in
 * TSearchRec: FindFirst opens the directory and stores the mask, FindNext takes entries from it,
 * and FindClose lets it go.
 */
#include "rtl/Files.h"

#include "rtl/Text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool FileExists(const std::string& fileName) {
  struct stat info {};
  return ::stat(fileName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& directory) {
  struct stat info {};
  return !directory.empty() && ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool DeleteFile(const std::string& fileName) { return ::unlink(fileName.c_str()) == 0; }

bool RenameFile(const std::string& oldName, const std::string& newName) {
  return std::rename(oldName.c_str(), newName.c_str()) == 0;
}

bool FileIsReadOnly(const std::string& fileName) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) return false;
  // Both tests are needed: root passes the access check even on a file of mode 0444, while a file
  // of mode 0644 owned by someone else has a write bit but refuses this user.
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
         ::faccessat(AT_FDCWD, fileName.c_str(), W_OK, AT_EACCESS) != 0;
}

std::string ResolveSymbolicLinks(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result = resolved;
  std::free(resolved);
  return result;
}

bool FlushDirectory(const std::string& directory) {
  // An empty name stands for the current directory, which suits ExtractFilePath: it gives an empty
  // string for a bare file name.
  const int handle = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return false;
  const bool flushed = ::fsync(handle) == 0;
  ::close(handle);
  return flushed;
}

namespace {

std::optional<TFileIdentity> IdentityOf(int statResult, const struct stat& info) {
  if (statResult != 0) return std::nullopt;
  return TFileIdentity{static_cast<uint64_t>(info.st_dev),      static_cast<uint64_t>(info.st_ino),
                       static_cast<int64_t>(info.st_size),       static_cast<int64_t>(info.st_mtim.tv_sec),
                       static_cast<int64_t>(info.st_mtim.tv_nsec), static_cast<int64_t>(info.st_ctim.tv_sec),
                       static_cast<int64_t>(info.st_ctim.tv_nsec)};
}

}  // namespace

std::optional<TFileIdentity> FileIdentity(const std::string& path) {
  struct stat info {};
  return IdentityOf(::stat(path.c_str(), &info), info);
}

std::optional<TFileIdentity> HandleIdentity(int handle) {
  struct stat info {};
  return IdentityOf(::fstat(handle, &info), info);
}

// Size and times are left out of the comparison, so a file written to since still counts as the
// same one. While the handle is open, its inode number cannot pass to another file.
bool NamesOpenFile(const std::string& path, int handle) {
  const auto named = FileIdentity(path);
  const auto open = HandleIdentity(handle);
  return named && open && named->SameFile(*open);
}

TReplaceResult ReplaceOpenFile(const std::string& replacement, const std::string& target, int handle) {
  // The exchange is one atomic step, so target is not left without a file in between, and the file
  // that came off it can be examined before anything is deleted.
  if (::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) return RenameOverOpenFile(replacement, target, handle);
    return errno == ENOENT ? TReplaceResult::TargetChanged : TReplaceResult::Failed;
  }
  // The file that stood at target now stands at the replacement's name.
  if (NamesOpenFile(replacement, handle)) {
    DeleteFile(replacement);
    return TReplaceResult::Replaced;
  }
  if (::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0)
    return TReplaceResult::Failed;
  return TReplaceResult::TargetChanged;
}

TReplaceResult RenameOverOpenFile(const std::string& replacement, const std::string& target, int handle) {
  if (!NamesOpenFile(target, handle)) return TReplaceResult::TargetChanged;
  return RenameFile(replacement, target) ? TReplaceResult::Replaced : TReplaceResult::Failed;
}

std::string ExtractFilePath(const std::string& fileName) {
  const size_t slash = fileName.rfind(PathDelim);
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& fileName) {
  const size_t slash = fileName.rfind(PathDelim);
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& fileName) {
  const std::string name = ExtractFileName(fileName);
  // Only the last name is searched: "/a.d/file" gives an empty string, "x.tar.gz" gives ".gz" and
  // ".profile" gives itself.
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
  return !path.empty() && path.back() == PathDelim ? path : path + PathDelim;
}

std::string ExecutablePath() {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), PATH_MAX);
  return length > 0 ? std::string(buffer.data(), static_cast<size_t>(length)) : std::string();
}

std::string TemporaryDirectory() {
  const char* named = std::getenv("TMPDIR");
  return IncludeTrailingPathDelimiter(named != nullptr && *named != '\0' ? named : "/tmp");
}

std::string CreateUniqueFile(const std::string& pathPrefix) {
  std::string path = pathPrefix + "XXXXXX";
  // mkostemp overwrites the six X characters in path itself, so path holds the real name
  // afterwards. The file stays on disk when this returns.
  const int handle = ::mkostemp(path.data(), O_CLOEXEC);
  if (handle < 0) return std::string();
  ::close(handle);
  return path;
}

bool MatchesMask(const std::string& name, const std::string& mask) {
  const std::string text = LowerCase(name);
  const std::string pattern = LowerCase(mask);
  // Greedy match with one backtracking point for the last "*".
  size_t t = 0, p = 0, starP = std::string::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++t, ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (starP != std::string::npos) {
      // The last "*" takes one character more and the rest of the mask is tried again. For "aab"
      // and "*ab": "a" matches at 0, "b" fails at 1, so t and p both go to 1, and "ab" then
      // matches to the end.
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Held through a shared_ptr, so copies of a TSearchRec share one directory position, and the
// directory closes when the last of them lets go.
struct TSearchRec::Search {
  DIR* directory = nullptr;
  std::string path;
  std::string mask;
  int attr = 0;
  ~Search() {
    if (directory != nullptr) ::closedir(directory);
  }
};

int FindNext(TSearchRec& found) {
  // A directory that FindFirst could not open ends up here, so it reads as nothing found.
  if (!found.search || found.search->directory == nullptr) return ENOENT;
  TSearchRec::Search& search = *found.search;
  while (const dirent* entry = ::readdir(search.directory)) {
    const std::string name = entry->d_name;
    if (!MatchesMask(name, search.mask)) continue;
    struct stat info {};
    // stat follows links, so a link whose target is gone is passed over, as is an entry deleted
    // since it was read.
    if (::stat((search.path + name).c_str(), &info) != 0) continue;
    const bool isDirectory = S_ISDIR(info.st_mode);
    if (isDirectory && (search.attr & faDirectory) == 0) continue;
    found.Name = name;
    found.Attr = isDirectory ? faDirectory : faArchive;
    if (FileIsReadOnly(search.path + name)) found.Attr |= faReadOnly;
    found.Size = isDirectory ? 0 : static_cast<int64_t>(info.st_size);
    return 0;
  }
  return ENOENT;
}

int FindFirst(const std::string& path, int attr, TSearchRec& found) {
  found.search = std::make_shared<TSearchRec::Search>();
  found.search->path = ExtractFilePath(path);
  found.search->mask = ExtractFileName(path);
  found.search->attr = attr;
  found.search->directory =
      ::opendir(found.search->path.empty() ? "." : found.search->path.c_str());
  return FindNext(found);
}

void FindClose(TSearchRec& found) { found.search.reset(); }
