#include "zipforge/ZipForge.h"

#include "rtl/LittleEndian.h"
#include "rtl/Streams.h"
#include "rtl/Text.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string_view>
#include <zlib.h>

namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralEntrySize = 46;
constexpr size_t kEndSize = 22;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kVersionMadeBy = 20;  // MS-DOS attributes, ZIP 2.0
// A deflate stream expands its input at most about 1032 times.
constexpr uint64_t kMaxDeflateRatio = 1032;

[[noreturn]] void Fail(const std::string& message) { throw EZipError(message); }

void RequireInside(std::string_view image, size_t offset, size_t count) {
  if (offset > image.size() || count > image.size() - offset) Fail("The archive is damaged");
}

// Bounds-checked little-endian reads from a record of an image in memory.
class ImageReader {
public:
  ImageReader(std::string_view image, size_t offset, size_t count) {
    RequireInside(image, offset, count);
    bytes_ = image.substr(offset, count);
  }
  uint16_t U16(size_t at) const { return LittleEndianU16(Byte(at)); }
  uint32_t U32(size_t at) const { return LittleEndianU32(Byte(at)); }

private:
  const uint8_t* Byte(size_t at) const { return reinterpret_cast<const uint8_t*>(bytes_.data() + at); }
  std::string_view bytes_;
};

// The image being written; its offsets must fit the 32-bit fields.
class ImageWriter : public LittleEndianWriter {
public:
  uint32_t Offset() const {
    if (Bytes().size() > UINT32_MAX) Fail("The archive is too large");
    return static_cast<uint32_t>(Bytes().size());
  }
};

// The fields that a local header and a central entry share, from the
// version needed to the (empty) extra field's length.
template <class Entry>
void AppendSharedFields(ImageWriter& image, const Entry& entry) {
  image.U16(entry.versionNeeded);
  image.U16(0);  // flags
  image.U16(entry.method);
  image.U32(entry.dosDateTime);
  image.U32(entry.crc);
  image.U32(static_cast<uint32_t>(entry.data.size()));
  image.U32(entry.uncompressedSize);
  image.U16(static_cast<uint16_t>(entry.name.size()));
  image.U16(0);  // extra field
}

uint32_t Crc32(std::string_view data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  size_t done = 0;
  while (done < data.size()) {
    const uInt n = static_cast<uInt>(std::min<size_t>(data.size() - done, 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + done), n);
    done += n;
  }
  return static_cast<uint32_t>(crc);
}

uint32_t DosDateTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int year = std::max(local.tm_year + 1900, 1980) - 1980;
  const uint32_t date = static_cast<uint32_t>(year << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  const uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | time;
}

std::string Deflate(std::string_view data, int level) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) Fail("Cannot compress");
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (status != Z_STREAM_END) Fail("Cannot compress");
  return out;
}

// Inflates exactly size bytes; a stream that ends early or runs longer fails.
std::string Inflate(std::string_view data, uint32_t size) {
  if (size > data.size() * kMaxDeflateRatio + kMaxDeflateRatio) Fail("The archive is damaged");
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) Fail("Cannot decompress");
  std::string out(size, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  const bool whole = status == Z_STREAM_END && z.total_out == size;
  inflateEnd(&z);
  if (!whole) Fail("The archive is damaged");
  return out;
}

}  // namespace

TStream& TZipForge::OpenStream() {
  if (stream_ == nullptr) Fail("The archive is not open");
  return *stream_;
}

void TZipForge::OpenArchive(TStream* stream, bool create) {
  if (stream == nullptr) Fail("No archive stream");
  entries_.clear();
  changed_ = create;
  if (!create) {
    stream->SetPosition(0);
    std::string image(static_cast<size_t>(stream->Size()), '\0');
    stream->ReadBuffer(image.data(), static_cast<int64_t>(image.size()));
    ReadImage(image);
  }
  stream_ = stream;
}

void TZipForge::ReadImage(const std::string& image) {
  // The end record is the last one whose comment reaches the end of the image.
  if (image.size() < kEndSize) Fail("The archive is damaged");
  size_t end = image.size() - kEndSize;
  for (;; --end) {
    const ImageReader record(image, end, kEndSize);
    if (record.U32(0) == kEndSignature && end + kEndSize + record.U16(20) == image.size()) break;
    if (end == 0 || image.size() - end > kEndSize + 0xFFFF) Fail("The archive is damaged");
  }
  const ImageReader record(image, end, kEndSize);
  size_t at = record.U32(16);
  for (uint16_t i = 0, count = record.U16(10); i < count; ++i) {
    const ImageReader central(image, at, kCentralEntrySize);
    if (central.U32(0) != kCentralSignature) Fail("The archive is damaged");
    const size_t nameLength = central.U16(28);
    RequireInside(image, at + kCentralEntrySize, nameLength);
    Entry entry;
    entry.name = image.substr(at + kCentralEntrySize, nameLength);
    entry.versionNeeded = central.U16(6);
    const uint16_t flags = central.U16(8);
    entry.method = central.U16(10);
    entry.dosDateTime = central.U32(12);
    entry.crc = central.U32(16);
    const uint32_t compressedSize = central.U32(20);
    entry.uncompressedSize = central.U32(24);
    entry.externalAttributes = central.U32(38);
    const size_t localOffset = central.U32(42);
    at += kCentralEntrySize + nameLength + central.U16(30) + central.U16(32);
    if (flags & 1) Fail("Encrypted entries are not supported");

    const ImageReader local(image, localOffset, kLocalHeaderSize);
    if (local.U32(0) != kLocalSignature) Fail("The archive is damaged");
    const size_t dataOffset = localOffset + kLocalHeaderSize + local.U16(26) + local.U16(28);
    RequireInside(image, dataOffset, compressedSize);
    entry.data = image.substr(dataOffset, compressedSize);
    entries_.push_back(std::move(entry));
  }
}

void TZipForge::SetCompressionMode(int level) {
  if (level < 0 || level > 9) Fail("Invalid compression mode");
  level_ = level;
}

TZipForge::Entry* TZipForge::Find(const std::string& name) {
  const std::string wanted = AnsiLowerCase(name);
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& entry) { return AnsiLowerCase(entry.name) == wanted; });
  return found == entries_.end() ? nullptr : &*found;
}

void TZipForge::AddFromStream(const std::string& name, TStream& stream, int64_t position, int64_t count,
                              int attributes, double dateTime) {
  OpenStream();
  if (dateTime != 0) Fail("Only the current time can be given to an entry");
  if (name.empty() || name.size() > 0xFFFF) Fail("Invalid entry name");
  if (count == 0) count = stream.Size() - position;
  if (position < 0 || count < 0 || count > UINT32_MAX) Fail("Invalid entry size");
  std::string content(static_cast<size_t>(count), '\0');
  stream.SetPosition(position);
  stream.ReadBuffer(content.data(), count);

  Entry entry;
  entry.name = name;
  entry.method = level_ == 0 ? kStored : kDeflated;
  entry.versionNeeded = level_ == 0 ? 10 : 20;
  entry.dosDateTime = DosDateTimeNow();
  entry.crc = Crc32(content);
  entry.uncompressedSize = static_cast<uint32_t>(content.size());
  entry.externalAttributes = static_cast<uint32_t>(attributes);
  entry.data = level_ == 0 ? std::move(content) : Deflate(content, level_);
  if (entry.data.size() > UINT32_MAX) Fail("Invalid entry size");
  if (Entry* existing = Find(name))
    *existing = std::move(entry);
  else
    entries_.push_back(std::move(entry));
  changed_ = true;
}

void TZipForge::ExtractToStream(const std::string& name, TStream& stream) {
  OpenStream();
  const Entry* entry = Find(name);
  if (entry == nullptr) Fail("File not found in the archive: " + name);
  std::string content;
  if (entry->method == kStored)
    content = entry->data;
  else if (entry->method == kDeflated)
    content = Inflate(entry->data, entry->uncompressedSize);
  else
    Fail("Unsupported compression method");
  if (content.size() != entry->uncompressedSize || Crc32(content) != entry->crc) Fail("CRC error: " + name);
  stream.WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
}

void TZipForge::CloseArchive() {
  TStream& stream = OpenStream();
  stream_ = nullptr;
  if (!changed_) return;
  if (entries_.size() > 0xFFFF) Fail("Too many entries");
  ImageWriter image;
  std::vector<uint32_t> offsets;
  for (const Entry& entry : entries_) {
    offsets.push_back(image.Offset());
    image.U32(kLocalSignature);
    AppendSharedFields(image, entry);
    image.Append(entry.name);
    image.Append(entry.data);
  }
  const uint32_t directoryOffset = image.Offset();
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    image.U32(kCentralSignature);
    image.U16(kVersionMadeBy);
    AppendSharedFields(image, entry);
    image.U16(0);  // comment
    image.U16(0);  // disk
    image.U16(0);  // internal attributes
    image.U32(entry.externalAttributes);
    image.U32(offsets[i]);
    image.Append(entry.name);
  }
  const uint32_t directorySize = image.Offset() - directoryOffset;
  image.U32(kEndSignature);
  image.U16(0);
  image.U16(0);
  image.U16(static_cast<uint16_t>(entries_.size()));
  image.U16(static_cast<uint16_t>(entries_.size()));
  image.U32(directorySize);
  image.U32(directoryOffset);
  image.U16(0);
  stream.SetPosition(0);
  stream.WriteBuffer(image.Bytes().data(), static_cast<int64_t>(image.Bytes().size()));
  stream.SetSize(static_cast<int64_t>(image.Bytes().size()));
}
