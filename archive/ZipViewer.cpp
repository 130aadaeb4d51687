#include "archive/ZipViewer.h"

#include "rtl/Exceptions.h"
#include "rtl/LittleEndian.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/Text.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

const uint8_t kLocalSignature[4] = {0x50, 0x4B, 0x03, 0x04};
const uint8_t kCentralSignature[4] = {0x50, 0x4B, 0x01, 0x02};
const uint8_t kEndSignature[4] = {0x50, 0x4B, 0x05, 0x06};
const std::string kCentralId(reinterpret_cast<const char*>(kCentralSignature), 4);

constexpr int kLocalHeaderSize = 30;
constexpr int kCentralEntrySize = 46;
constexpr int kEndSize = 22;
constexpr int kMaxCommentLength = 0xFFFF;
constexpr size_t kMaxEntries = 0xFFFF;
// Flags written: the low byte without bit 3, since CRC and sizes stand in the
// local header and no data descriptor follows the data, and bit 11, which
// says that the names are UTF-8.
constexpr uint16_t kWrittenFlags = 0x08F7;

// Little-endian fields of a record read into a buffer.
class FieldReader {
public:
  explicit FieldReader(const uint8_t* bytes) : bytes_(bytes) {}
  uint16_t U16() {
    const uint16_t value = LittleEndianU16(bytes_);
    bytes_ += 2;
    return value;
  }
  uint32_t U32() {
    const uint32_t value = LittleEndianU32(bytes_);
    bytes_ += 4;
    return value;
  }
  void Bytes(uint8_t* out, size_t count) {
    std::memcpy(out, bytes_, count);
    bytes_ += count;
  }

private:
  const uint8_t* bytes_;
};

void WriteFields(TStream& stream, const LittleEndianWriter& fields) {
  stream.WriteBuffer(fields.Bytes().data(), static_cast<int64_t>(fields.Bytes().size()));
}

bool ReadExactly(TStream& stream, void* buffer, int64_t count) { return stream.Read(buffer, count) == count; }

void LowerCaseAscii(char* text, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
}

// Reads a name of length bytes into a zeroed 256-byte field, keeps at most
// MaxZipNameLength of them and steps over the rest. False when the stream ends.
bool ReadName(TStream& stream, char* field, int length) {
  std::memset(field, 0, MaxZipNameLength + 1);
  const int held = std::min(length, MaxZipNameLength);
  if (!ReadExactly(stream, field, held)) return false;
  LowerCaseAscii(field, static_cast<size_t>(held));
  if (length > held) stream.Seek(length - held, soCurrent);
  return true;
}

// The position of the end record: the last one whose comment reaches the end
// of the stream, or none.
std::optional<int64_t> FindEnd(TStream& stream, int64_t size) {
  const int64_t tailSize = std::min<int64_t>(size, kEndSize + kMaxCommentLength);
  if (tailSize < kEndSize) return std::nullopt;
  std::vector<uint8_t> tail(static_cast<size_t>(tailSize));
  stream.SetPosition(size - tailSize);
  if (!ReadExactly(stream, tail.data(), tailSize)) return std::nullopt;
  for (int64_t at = tailSize - kEndSize; at >= 0; --at) {
    const uint8_t* record = tail.data() + at;
    const int64_t commentLength = LittleEndianU16(record + 20);
    if (std::memcmp(record, kEndSignature, 4) == 0 && at + kEndSize + commentLength == tailSize)
      return size - tailSize + at;
  }
  return std::nullopt;
}

// Offsets in the archives written must fit their 32-bit fields.
uint32_t Offset32(TStream& stream) {
  const int64_t position = stream.Position();
  if (position > UINT32_MAX) throw EZipRefused("The archive would be larger than 4 GB");
  return static_cast<uint32_t>(position);
}

// Both lists pair by position; only whole pairs are ever written.
size_t PairCount(const TZipFileHeaders& headers, const TZipDirectories& directories) {
  return std::min(headers.size(), directories.size());
}

template <typename Record>
void SortByName(std::vector<std::unique_ptr<Record>>& list, int (*compare)(const Record&, const Record&)) {
  const auto byName = [compare](const auto& a, const auto& b) { return compare(*a, *b) < 0; };
  // Stable, so that records of equal name keep their pairing; so a list in
  // order stays as it is.
  if (!std::is_sorted(list.begin(), list.end(), byName)) std::stable_sort(list.begin(), list.end(), byName);
}

// Copies of the archive's records that the package does not replace, then
// copies of the package's records, sorted by name.
template <typename Record, typename Adopt>
std::vector<std::unique_ptr<Record>> MergeLists(const std::vector<std::unique_ptr<Record>>& archive,
                                                const std::vector<std::unique_ptr<Record>>& package,
                                                int (*compare)(const Record&, const Record&),
                                                Adopt adoptArchiveRecord) {
  std::vector<std::unique_ptr<Record>> merged;
  for (const auto& record : archive) {
    const bool replaced = std::any_of(package.begin(), package.end(),
                                      [&](const auto& other) { return other->Name() == record->Name(); });
    if (replaced) continue;
    merged.push_back(std::make_unique<Record>(*record));
    adoptArchiveRecord(*merged.back());
  }
  for (const auto& record : package) merged.push_back(std::make_unique<Record>(*record));
  SortByName(merged, compare);
  return merged;
}

// The archive to copy from: Stream where one is set (the stream it was opened
// from, or one set for a rewrite), else its file opened read-only for the one
// operation.
class ArchiveSource {
public:
  explicit ArchiveSource(const TMyZIP& zip) {
    if (zip.Stream != nullptr) {
      stream_ = zip.Stream;
    } else {
      file_ = std::make_unique<TBufferedFileStream>(zip.FileName, fmOpenRead | fmShareDenyWrite);
      stream_ = file_.get();
    }
    stream_->SetPosition(0);
  }
  TStream& operator*() const { return *stream_; }

private:
  std::unique_ptr<TBufferedFileStream> file_;
  TStream* stream_ = nullptr;
};

// Creates the file at path, lets write fill it and forces it onto the disk.
template <typename Write>
bool WriteNewFile(const std::string& path, Write write) {
  TBufferedFileStream file(path, fmCreate, ZipWriteBufferSize);
  const bool result = write(file);
  file.FlushToDisk();
  return result;
}

// The central directory and the end record behind the local headers written.
template <typename WriteEntries>
void FinishArchive(TStream& dest, TZIPEnd end, size_t entryCount, WriteEntries writeEntries) {
  if (entryCount > kMaxEntries) throw EZipRefused("The archive would hold more than 65,535 entries");
  end.EntriesOnDisk = end.TotalEntries = static_cast<uint16_t>(entryCount);
  end.CentralDirOffset = Offset32(dest);
  writeEntries();
  end.CentralDirSize = Offset32(dest) - end.CentralDirOffset;
  TMyZIP::WriteEnd(dest, end);
}

}  // namespace

std::string_view TZipFileHeader::Name() const {
  return std::string_view(FileName, std::min<size_t>(FileNameLength, MaxZipNameLength));
}

std::string_view TZipDirectory::Name() const {
  return std::string_view(FileName, std::min<size_t>(FileNameLength, MaxZipNameLength));
}

int CompareFileHeaders(const TZipFileHeader& a, const TZipFileHeader& b) { return a.Name().compare(b.Name()); }

int CompareDirectories(const TZipDirectory& a, const TZipDirectory& b) { return a.Name().compare(b.Name()); }

namespace {

// The glob recursion on positions of the two strings, each pair of positions
// worked out once, so a match costs at most name length x pattern length steps.
class GlobMatch {
public:
  GlobMatch(const char* name, const char* pattern)
      : name_(name), pattern_(pattern), nameLength_(std::strlen(name)), patternLength_(std::strlen(pattern)),
        known_((nameLength_ + 1) * (patternLength_ + 1), kUnknown) {}

  bool Matches(size_t n, size_t p) {
    char& known = known_[n * (patternLength_ + 1) + p];
    if (known == kUnknown) known = Step(n, p) ? kYes : kNo;
    return known == kYes;
  }

private:
  static constexpr char kUnknown = 0, kNo = 1, kYes = 2;

  bool Step(size_t n, size_t p) {
    if (p + 1 == patternLength_ && pattern_[p] == '*') return true;  // a lone "*" is left
    if (n == nameLength_) return p == patternLength_;
    if (pattern_[p] == '*') return Matches(n, p + 1) || Matches(n + 1, p);
    if (pattern_[p] == '?') return Matches(n + 1, p + 1);
    return pattern_[p] == name_[n] && Matches(n + 1, p + 1);  // an ended pattern differs from every character
  }

  const char* name_;
  const char* pattern_;
  size_t nameLength_, patternLength_;
  std::vector<char> known_;
};

}  // namespace

bool MatchPattern(const char* name, const char* pattern) { return GlobMatch(name, pattern).Matches(0, 0); }

// --- reading ---

TMyZIP::~TMyZIP() { ClearLists(); }

void TMyZIP::ClearLists() {
  FileHeaders.clear();
  FileDirectories.clear();
  directoryComplete_ = false;  // the lists no longer describe the archive
  ForgetOrder();
}

bool TMyZIP::Open(const std::string& path) {
  FileName = path;
  TBufferedFileStream file(path, fmOpenRead | fmShareDenyWrite);
  Identity = HandleIdentity(file.Handle()).value_or(TFileIdentity{});
  const bool result = Open(&file);
  Stream = nullptr;
  return result;
}

bool TMyZIP::Open(TStream* stream) {
  if (stream == nullptr) return false;
  ClearLists();
  const int64_t size = stream->Seek(0, soEnd);
  const std::optional<int64_t> endPosition = FindEnd(*stream, size);
  stream->SetPosition(endPosition.value_or(std::max<int64_t>(0, size - kEndSize)));
  ZipEnd = ReadEnd(*stream);
  stream->SetPosition(ZipEnd.CentralDirOffset);
  FileDirectories = ReadFileDirectories(*stream);
  stream->SetPosition(0);
  FileHeaders = ReadFileHeaders(*stream);
  const bool namesHeld = std::all_of(FileDirectories.begin(), FileDirectories.end(),
                                    [](const auto& entry) { return entry->FileNameLength <= MaxZipNameLength; });
  directoryComplete_ = endPosition.has_value() && FileDirectories.size() == ZipEnd.TotalEntries &&
                       FileHeaders.size() == FileDirectories.size() && namesHeld;
  // A central entry without its local header could never be copied whole.
  FileDirectories.resize(FileHeaders.size());
  Stream = stream;
  return true;
}

bool TMyZIP::CheckID(const uint8_t* buffer, const std::string& id) {
  return std::memcmp(buffer, id.data(), id.size()) == 0;
}

TZIPEnd TMyZIP::ReadEnd(TStream& stream) {
  uint8_t bytes[kEndSize];
  TZIPEnd end;
  if (!ReadExactly(stream, bytes, kEndSize)) return end;
  FieldReader fields(bytes);
  fields.Bytes(end.Signature, 4);
  end.DiskNumber = fields.U16();
  end.CentralDirDisk = fields.U16();
  end.EntriesOnDisk = fields.U16();
  end.TotalEntries = fields.U16();
  end.CentralDirSize = fields.U32();
  end.CentralDirOffset = fields.U32();
  end.CommentLength = fields.U16();
  return end;
}

// A record that the stream cannot hold whole comes back without a signature.
TZipDirectory TMyZIP::ReadDirectory(TStream& stream) {
  TZipDirectory entry;
  uint8_t bytes[kCentralEntrySize];
  if (!ReadExactly(stream, bytes, 4) || !CheckID(bytes, kCentralId)) return entry;
  if (!ReadExactly(stream, bytes + 4, kCentralEntrySize - 4)) return entry;
  FieldReader fields(bytes + 4);
  fields.Bytes(entry.VersionMadeBy, 2);
  fields.Bytes(entry.VersionNeeded, 2);
  entry.Flags = fields.U16();
  entry.Method = fields.U16();
  entry.DateTime = fields.U32();
  entry.CRC32 = fields.U32();
  entry.CompressedSize = fields.U32();
  entry.UncompressedSize = fields.U32();
  entry.FileNameLength = fields.U16();
  entry.ExtraFieldLength = fields.U16();
  entry.CommentLength = fields.U16();
  entry.DiskNumberStart = fields.U16();
  entry.InternalAttributes = fields.U16();
  entry.ExternalAttributes = fields.U32();
  entry.LocalHeaderOffset = fields.U32();
  if (!ReadName(stream, entry.FileName, entry.FileNameLength)) return entry;
  stream.Seek(entry.ExtraFieldLength + entry.CommentLength, soCurrent);
  std::memcpy(entry.Signature, bytes, 4);
  return entry;
}

TZipDirectories TMyZIP::ReadFileDirectories(TStream& stream) {
  TZipDirectories list;
  for (;;) {
    const int64_t position = stream.Position();
    TZipDirectory entry = ReadDirectory(stream);
    if (!CheckID(entry.Signature, kCentralId)) {
      stream.SetPosition(position);
      return list;
    }
    list.push_back(std::make_unique<TZipDirectory>(entry));
  }
}

// Leaves the stream at the entry's data, behind the name and the extra field.
// A header that the stream cannot hold whole comes back without a signature.
TZipFileHeader TMyZIP::ReadFileHeader(TStream& stream, int centralNameLength) {
  TZipFileHeader header;
  uint8_t bytes[kLocalHeaderSize];
  if (!ReadExactly(stream, bytes, 4)) return header;
  std::memcpy(header.Signature, bytes, 4);
  if (CheckID(bytes, kCentralId)) return header;
  if (!ReadExactly(stream, bytes + 4, kLocalHeaderSize - 4) ||
      !ReadName(stream, header.FileName, centralNameLength)) {
    std::memset(header.Signature, 0, 4);
    return header;
  }
  FieldReader fields(bytes + 4);
  header.Version = fields.U16();
  header.Flags = fields.U16();
  header.Method = fields.U16();
  header.DateTime = fields.U32();
  header.CRC32 = fields.U32();
  header.CompressedSize = fields.U32();
  header.UncompressedSize = fields.U32();
  fields.U16();  // the local name length; the central one is used
  header.FileNameLength = static_cast<uint16_t>(centralNameLength);
  header.ExtraFieldLength = fields.U16();
  stream.Seek(header.ExtraFieldLength, soCurrent);
  header.Source = &stream;
  return header;
}

TZipFileHeaders TMyZIP::ReadFileHeaders(TStream& stream) {
  static const uint8_t kNone[4] = {};
  TZipFileHeaders list;
  for (const auto& entry : FileDirectories) {
    stream.SetPosition(entry->LocalHeaderOffset);
    TZipFileHeader header = ReadFileHeader(stream, entry->FileNameLength);
    if (CheckID(header.Signature, kCentralId) || std::memcmp(header.Signature, kNone, 4) == 0) break;
    if (stream.Position() > UINT32_MAX) break;  // data that no offset field can reach
    header.HeaderOffset = entry->LocalHeaderOffset;
    header.DataOffset = static_cast<uint32_t>(stream.Position());
    header.CompressedSize = entry->CompressedSize;
    header.UncompressedSize = entry->UncompressedSize;
    header.ExtraFieldLength = entry->ExtraFieldLength;
    std::memcpy(header.FileName, entry->FileName, sizeof header.FileName);
    list.push_back(std::make_unique<TZipFileHeader>(header));
  }
  return list;
}

// --- writing ---

namespace {

// Refuses to copy from a source that no longer holds the entry's local header
// (its signature and name) where the directory was read, with its data behind it.
void RequireLocalHeader(TStream& source, const TZipFileHeader& header) {
  source.SetPosition(header.HeaderOffset);
  const TZipFileHeader found = TMyZIP::ReadFileHeader(source, header.FileNameLength);
  if (std::memcmp(found.Signature, kLocalSignature, 4) != 0 || found.Name() != header.Name() ||
      source.Position() != header.DataOffset)
    throw EZipRefused("The archive no longer holds the local header of " + std::string(header.Name()));
}

// The fields that a local header and a central entry share, from the flags
// to the extra field's length. Extra fields and comments are never written,
// so their lengths are 0.
template <class Record>
void AppendSharedFields(LittleEndianWriter& fields, const Record& record) {
  fields.U16(record.Flags & kWrittenFlags);
  fields.U16(record.Method);
  fields.U32(record.DateTime);
  fields.U32(record.CRC32);
  fields.U32(record.CompressedSize);
  fields.U32(record.UncompressedSize);
  fields.U16(static_cast<uint16_t>(record.Name().size()));
  fields.U16(0);
}

}  // namespace

void TMyZIP::WriteFileHeader(TStream& stream, const TZipFileHeader& header) {
  const std::string_view name = header.Name();
  LittleEndianWriter fields;
  fields.Append(kLocalSignature, 4);
  fields.U16(header.Version);
  AppendSharedFields(fields, header);
  fields.Append(name.data(), name.size());
  WriteFields(stream, fields);
}

void TMyZIP::WriteDirectory(TStream& stream, const TZipDirectory& entry) {
  const std::string_view name = entry.Name();
  LittleEndianWriter fields;
  fields.Append(entry.Signature, 4);
  fields.Append(entry.VersionMadeBy, 2);
  fields.Append(entry.VersionNeeded, 2);
  AppendSharedFields(fields, entry);
  fields.U16(0);  // comment
  fields.U16(entry.DiskNumberStart);
  fields.U16(entry.InternalAttributes);
  fields.U32(entry.ExternalAttributes);
  fields.U32(entry.LocalHeaderOffset);
  fields.Append(name.data(), name.size());
  WriteFields(stream, fields);
}

void TMyZIP::WriteEnd(TStream& stream, const TZIPEnd& end) {
  LittleEndianWriter fields;
  fields.Append(kEndSignature, 4);
  fields.U16(end.DiskNumber);
  fields.U16(end.CentralDirDisk);
  fields.U16(end.EntriesOnDisk);
  fields.U16(end.TotalEntries);
  fields.U32(end.CentralDirSize);
  fields.U32(end.CentralDirOffset);
  fields.U16(0);
  WriteFields(stream, fields);
}

bool TMyZIP::CompareString(const std::string& name, const std::string& pattern) {
  // Longer texts do not fit the matching buffers and match nothing.
  if (name.size() > MaxZipNameLength || pattern.size() > MaxZipNameLength) return false;
  char nameBuffer[MaxZipNameLength + 1] = {};
  char patternBuffer[MaxZipNameLength + 1] = {};
  name.copy(nameBuffer, name.size());
  pattern.copy(patternBuffer, pattern.size());
  return MatchPattern(nameBuffer, patternBuffer);
}

bool TMyZIP::IsOnTheList(const std::string& name, const TStringList* patterns) {
  if (patterns == nullptr) return false;
  const std::string upperName = UpperCase(name.substr(0, name.find('\0')));
  return std::any_of(patterns->begin(), patterns->end(), [&](const std::string& pattern) {
    return CompareString(upperName, UpperCase(pattern));
  });
}

namespace {

// A held name as the patterns are matched against it: up to its first zero
// byte, in upper case.
std::string ComparedName(const char* fileName) {
  return UpperCase(std::string(fileName, strnlen(fileName, MaxZipNameLength + 1)));
}

// What a list of patterns without "*" and "?" matches: the names equal to
// one of these. A pattern longer than the matching buffer matches nothing,
// and a zero byte ends a pattern. None when a pattern holds a wildcard.
std::optional<std::vector<std::string>> ExactNames(const TStringList& patterns) {
  std::vector<std::string> names;
  for (const std::string& pattern : patterns) {
    if (pattern.size() > MaxZipNameLength) continue;
    std::string name = UpperCase(pattern.substr(0, pattern.find('\0')));
    if (name.find_first_of("*?") != std::string::npos) return std::nullopt;
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace

TMyZIP::ListsShape TMyZIP::Shape() const {
  return {FileHeaders.size(), FileDirectories.size(), FileHeaders.data(), FileDirectories.data()};
}

void TMyZIP::PutInNameOrder() {
  if (InKnownOrder()) return;
  ForgetOrder();
  SortByName(FileDirectories, CompareDirectories);
  SortByName(FileHeaders, CompareFileHeaders);
  orderedShape_ = Shape();
}

void TMyZIP::ForgetOrder() {
  orderedShape_.reset();
  positionsByName_.reset();
}

std::vector<size_t> TMyZIP::Selection(const TStringList* patterns, bool wanted) {
  std::vector<size_t> matched;
  if (patterns != nullptr) {
    const std::optional<std::vector<std::string>> names = ExactNames(*patterns);
    matched = names && InKnownOrder() ? MatchedByIndex(*names) : MatchedByScan(*patterns);
  }
  if (wanted) return matched;
  std::vector<size_t> others;
  auto next = matched.begin();
  for (size_t i = 0; i < PairCount(FileHeaders, FileDirectories); ++i) {
    if (next != matched.end() && *next == i)
      ++next;
    else
      others.push_back(i);
  }
  return others;
}

std::vector<size_t> TMyZIP::MatchedByIndex(const std::vector<std::string>& comparedNames) {
  if (!positionsByName_) {
    positionsByName_.emplace();
    positionsByName_->reserve(FileHeaders.size());
    for (size_t i = 0; i < FileHeaders.size(); ++i) positionsByName_->emplace(ComparedName(FileHeaders[i]->FileName), i);
  }
  std::vector<size_t> matched;
  for (const std::string& name : comparedNames) {
    const auto [first, last] = positionsByName_->equal_range(name);
    for (auto at = first; at != last; ++at)
      if (at->second < PairCount(FileHeaders, FileDirectories)) matched.push_back(at->second);
  }
  std::sort(matched.begin(), matched.end());
  matched.erase(std::unique(matched.begin(), matched.end()), matched.end());
  return matched;
}

std::vector<size_t> TMyZIP::MatchedByScan(const TStringList& patterns) const {
  std::vector<size_t> matched;
  for (size_t i = 0; i < PairCount(FileHeaders, FileDirectories); ++i)
    if (IsOnTheList(FileHeaders[i]->FileName, &patterns)) matched.push_back(i);
  return matched;
}

void TMyZIP::CopyData(TStream& source, uint32_t offset, uint32_t count, TStream& dest) {
  if (count == 0) return;
  source.SetPosition(offset);
  dest.CopyFrom(source, count);
}

namespace {

// Writes one entry's local header, with the central entry's CRC and the
// destination offset noted in the central entry, and copies its data raw.
void CopyEntry(TStream& source, TZipFileHeader& header, TZipDirectory& entry, TStream& dest) {
  RequireLocalHeader(source, header);
  entry.LocalHeaderOffset = Offset32(dest);
  header.CRC32 = entry.CRC32;
  TMyZIP::WriteFileHeader(dest, header);
  TMyZIP::CopyData(source, header.DataOffset, entry.CompressedSize, dest);
}

}  // namespace

void TMyZIP::CopyFilesEntries(TStream& source, TStream& dest, int& count, const TStringList* patterns,
                              bool wanted) {
  PutInNameOrder();
  for (const size_t i : Selection(patterns, wanted)) {
    CopyEntry(source, *FileHeaders[i], *FileDirectories[i], dest);
    ++count;
  }
}

void TMyZIP::CopyDirEntries(TStream& dest, const TStringList* patterns, bool wanted) {
  for (const size_t i : Selection(patterns, wanted)) WriteDirectory(dest, *FileDirectories[i]);
}

void TMyZIP::WriteSelection(TStream& source, TStream& dest, const TStringList* patterns, bool wanted) {
  int count = 0;
  CopyFilesEntries(source, dest, count, patterns, wanted);
  FinishArchive(dest, ZipEnd, static_cast<size_t>(count), [&] { CopyDirEntries(dest, patterns, wanted); });
}

bool TMyZIP::Extract(const TStringList* patterns, TStream* stream) {
  const ArchiveSource source(*this);
  if (stream == nullptr) return false;
  WriteSelection(*source, *stream, patterns, true);
  return true;
}

bool TMyZIP::Extract(const TStringList* patterns, const std::string& path) {
  return WriteNewFile(path, [&](TStream& file) { return Extract(patterns, &file); });
}

bool TMyZIP::DeleteEntries(const TStringList* patterns, const std::string& path) {
  return WriteNewFile(path, [&](TStream& file) { return DeleteEntries(patterns, file); });
}

bool TMyZIP::DeleteEntries(const TStringList* patterns, TStream& destination) {
  const ArchiveSource source(*this);
  WriteSelection(*source, destination, patterns, false);
  return true;
}

bool TMyZIP::CopyArchive(const std::string& path) { return DeleteEntries(nullptr, path); }

bool TMyZIP::Add(TStream* package, TStream* destination) {
  const ArchiveSource source(*this);
  if (destination == nullptr) return false;
  // No package adds nothing; one whose directory was not read whole would
  // add entries under cut names, or lose some.
  TMyZIP update;
  if (update.Open(package) && !update.DirectoryComplete())
    throw EZipPackageRefused("The package's directory cannot be read whole");
  TMemoryStream noPackage;
  TStream& packageStream = package != nullptr ? *package : noPackage;
  packageStream.SetPosition(0);
  TZipFileHeaders headers = CreateCommonFileList(FileHeaders, update.FileHeaders);
  TZipDirectories directories = CreateCommonDirList(FileDirectories, update.FileDirectories);
  MergeFiles(*source, packageStream, *destination, headers, directories);
  FinishArchive(*destination, ZipEnd, PairCount(headers, directories),
                [&] { MergeDirs(*destination, directories); });
  return true;
}

bool TMyZIP::Add(const std::string& packagePath, const std::string& destinationPath) {
  TBufferedFileStream package(packagePath, fmOpenRead | fmShareDenyWrite);
  return WriteNewFile(destinationPath, [&](TStream& file) { return Add(&package, &file); });
}

TZipFileHeaders TMyZIP::CreateCommonFileList(const TZipFileHeaders& archive, const TZipFileHeaders& package) {
  return MergeLists(archive, package, CompareFileHeaders, [](TZipFileHeader& h) { h.Source = nullptr; });
}

TZipDirectories TMyZIP::CreateCommonDirList(const TZipDirectories& archive, const TZipDirectories& package) {
  return MergeLists(archive, package, CompareDirectories, [](TZipDirectory&) {});
}

void TMyZIP::MergeFiles(TStream& archive, TStream& package, TStream& dest, TZipFileHeaders& headers,
                        TZipDirectories& directories) {
  for (size_t i = 0; i < PairCount(headers, directories); ++i) {
    TZipFileHeader& header = *headers[i];
    CopyEntry(header.Source == &package ? package : archive, header, *directories[i], dest);
  }
}

void TMyZIP::MergeDirs(TStream& dest, TZipDirectories& directories) {
  for (const auto& entry : directories) WriteDirectory(dest, *entry);
}
