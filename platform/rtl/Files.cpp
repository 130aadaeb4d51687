#include "rtl/Files.h"

#include "rtl/Text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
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
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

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
  if (!found.search || found.search->directory == nullptr) return ENOENT;
  TSearchRec::Search& search = *found.search;
  while (const dirent* entry = ::readdir(search.directory)) {
    const std::string name = entry->d_name;
    if (!MatchesMask(name, search.mask)) continue;
    struct stat info {};
    if (::stat((search.path + name).c_str(), &info) != 0) continue;
    const bool isDirectory = S_ISDIR(info.st_mode);
    if (isDirectory && (search.attr & faDirectory) == 0) continue;
    found.Name = name;
    found.Attr = isDirectory ? faDirectory : faArchive;
    if (::access((search.path + name).c_str(), W_OK) != 0) found.Attr |= faReadOnly;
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
