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
// Flags written: the low byte without bit 3, since CRC and sizes stand in the
// local header and no data descriptor follows the data.
constexpr uint16_t kWrittenFlags = 0x00F7;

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
  if (position > UINT32_MAX) throw EWriteError("The archive is too large");
  return static_cast<uint32_t>(position);
}

// Both lists pair by position; only whole pairs are ever written.
size_t PairCount(const TZipFileHeaders& headers, const TZipDirectories& directories) {
  return std::min(headers.size(), directories.size());
}

template <typename Record>
void SortByName(std::vector<std::unique_ptr<Record>>& list, int (*compare)(const Record&, const Record&)) {
  // Stable, so that records of equal name keep their pairing.
  std::stable_sort(list.begin(), list.end(),
                   [compare](const auto& a, const auto& b) { return compare(*a, *b) < 0; });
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

// The archive to copy from: the stream it was opened from, or its file
// opened read-only for the one operation.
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

// A "*" matches nothing or one more character, "?" one character, any other
// character itself; a pattern whose rest is a lone "*" matches whatever is
// left, and an ended name only an ended pattern. The pattern positions that
// these steps reach are carried along the name, one character at a time, so a
// match costs at most name length x pattern length steps, and a plain pattern
// about one step per character.
bool MatchPattern(const char* name, const char* pattern) {
  const size_t length = std::strlen(pattern);
  const auto lastStar = [&](size_t at) { return at + 1 == length && pattern[at] == '*'; };
  // The positions that may stand against the name's next character; none
  // lies outside low to high.
  std::vector<char> reached(length + 1, 0);
  reached[0] = 1;
  size_t low = 0, high = 0;
  for (; *name != '\0'; ++name) {
    // A star that matches nothing lets the position behind it be reached too.
    for (size_t at = low; at <= high && at < length; ++at) {
      if (!reached[at]) continue;
      if (lastStar(at)) return true;
      if (pattern[at] == '*') {
        reached[at + 1] = 1;
        high = std::max(high, at + 1);
      }
    }
    // The name's character: a star keeps its position, "?" and the same character step on.
    if (high < length) ++high;
    for (size_t at = high; at > low; --at) {
      const char step = pattern[at - 1];
      const bool stepsOn = step == '?' || (step != '*' && step == *name);
      reached[at] = (reached[at] && pattern[at] == '*') || (reached[at - 1] && stepsOn);
    }
    reached[low] = reached[low] && pattern[low] == '*';
    while (low <= high && !reached[low]) ++low;
    if (low > high) return false;
    while (!reached[high]) --high;
  }
  for (size_t at = low; at <= high; ++at)
    if (reached[at] && (at == length || lastStar(at))) return true;
  return false;
}

// --- reading ---

TMyZIP::~TMyZIP() { ClearLists(); }

void TMyZIP::ClearLists() {
  FileHeaders.clear();
  FileDirectories.clear();
  directoryComplete_ = false;  // the lists no longer describe the archive
}

bool TMyZIP::Open(const std::string& path) {
  FileName = path;
  TBufferedFileStream file(path, fmOpenRead | fmShareDenyWrite);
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
  directoryComplete_ = endPosition.has_value() && FileDirectories.size() == ZipEnd.TotalEntries &&
                       FileHeaders.size() == FileDirectories.size();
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

void TMyZIP::CopyData(TStream& source, uint32_t offset, uint32_t count, TStream& dest) {
  if (count == 0) return;
  source.SetPosition(offset);
  dest.CopyFrom(source, count);
}

void TMyZIP::CopyFilesEntries(TStream& source, TStream& dest, int& count, const TStringList* patterns,
                              bool wanted) {
  SortByName(FileDirectories, CompareDirectories);
  SortByName(FileHeaders, CompareFileHeaders);
  for (size_t i = 0; i < PairCount(FileHeaders, FileDirectories); ++i) {
    TZipFileHeader& header = *FileHeaders[i];
    TZipDirectory& entry = *FileDirectories[i];
    if (IsOnTheList(header.FileName, patterns) != wanted) continue;
    entry.LocalHeaderOffset = Offset32(dest);
    header.CRC32 = entry.CRC32;
    WriteFileHeader(dest, header);
    CopyData(source, header.DataOffset, entry.CompressedSize, dest);
    ++count;
  }
}

void TMyZIP::CopyDirEntries(TStream& dest, const TStringList* patterns, bool wanted) {
  for (size_t i = 0; i < PairCount(FileHeaders, FileDirectories); ++i) {
    const TZipDirectory& entry = *FileDirectories[i];
    if (IsOnTheList(entry.FileName, patterns) == wanted) WriteDirectory(dest, entry);
  }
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
  const ArchiveSource source(*this);
  return WriteNewFile(path, [&](TStream& file) {
    WriteSelection(*source, file, patterns, false);
    return true;
  });
}

bool TMyZIP::CopyArchive(const std::string& path) { return DeleteEntries(nullptr, path); }

bool TMyZIP::Add(TStream* package, TStream* destination) {
  const ArchiveSource source(*this);
  if (package == nullptr || destination == nullptr) return false;
  TMyZIP update;
  update.Open(package);
  package->SetPosition(0);
  TZipFileHeaders headers = CreateCommonFileList(FileHeaders, update.FileHeaders);
  TZipDirectories directories = CreateCommonDirList(FileDirectories, update.FileDirectories);
  MergeFiles(*source, *package, *destination, headers, directories);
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
    TZipDirectory& entry = *directories[i];
    entry.LocalHeaderOffset = Offset32(dest);
    header.CRC32 = entry.CRC32;
    WriteFileHeader(dest, header);
    CopyData(header.Source == &package ? package : archive, header.DataOffset, entry.CompressedSize, dest);
  }
}

void TMyZIP::MergeDirs(TStream& dest, TZipDirectories& directories) {
  for (const auto& entry : directories) WriteDirectory(dest, *entry);
}
