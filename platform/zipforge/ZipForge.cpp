/*
 * Turns a ZIP image in memory into a list of entries and back. Opening parses the central
 * directory; the data of the entries found there are views into the stream's own memory, while
 * added entries own their bytes. Extraction checks size and CRC against the entry. Closing builds
 * a complete new image in a separate buffer before it overwrites the stream, and happens only if
 * something changed. An archive must be open for adding, extracting and closing, and a null
 * stream_ marks it as closed.
 */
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
constexpr uint16_t kEncrypted = 1;  // general-purpose flag bit 0
constexpr uint16_t kVersionMadeBy = 20;  // MS-DOS attributes, ZIP 2.0
// A deflate stream expands its input at most about 1032 times.
constexpr uint64_t kMaxDeflateRatio = 1032;
// Inflated content goes to the stream in pieces of this size.
constexpr size_t kInflatePiece = 256 * 1024;

[[noreturn]] void Fail(const std::string& message) { throw EZipError(message); }

void RequireInside(std::string_view image, size_t offset, size_t count) {
  // Subtracting instead of adding offset and count keeps huge values from wrapping around; the
  // first test guarantees that the subtraction can't go below zero.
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
  // These fields take 26 bytes. With the signature in front they make the 30 bytes of a local
  // header; a central entry adds 20 bytes of its own to reach 46. The 16-bit name length can't
  // overflow, since names come from a 16-bit field or are checked in AddFromStream.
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

// The CRC-32 of the data, or of earlier bytes (crc) followed by the data.
uint32_t Crc32(std::string_view data, uint32_t crc = 0) {
  size_t done = 0;
  while (done < data.size()) {
    // zlib takes the length as a 32-bit uInt, so longer data goes in pieces of at most 1 GiB: 2.5
    // GiB takes three calls, each continuing from the previous CRC.
    const uInt n = static_cast<uInt>(std::min<size_t>(data.size() - done, 1u << 30));
    crc = static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(data.data() + done), n));
    done += n;
  }
  return crc;
}

uint32_t DosDateTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // DOS dates count years from 1980, so an earlier clock is raised to that year.
  const int year = std::max(local.tm_year + 1900, 1980) - 1980;
  const uint32_t date = static_cast<uint32_t>(year << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  // Seconds are halved to fit five bits: 10:20:30 becomes 20480 + 640 + 15 = 21135.
  const uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | time;
}

std::string Deflate(std::string_view data, int level) {
  z_stream z{};
  // Negative window bits give a raw deflate stream without zlib's header and checksum, which is
  // the form ZIP entries hold.
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) Fail("Cannot compress");
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // The buffer has the size deflateBound promises to be enough, so one call must finish the
  // stream; any status but Z_STREAM_END is a failure.
  const int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (status != Z_STREAM_END) Fail("Cannot compress");
  return out;
}

// Raw inflate of one entry's data, piece by piece.
class Inflater {
public:
  explicit Inflater(std::string_view data) {
    if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) Fail("Cannot decompress");
    // The input is not copied, so the data must outlive the Inflater.
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z_.avail_in = static_cast<uInt>(data.size());
  }
  ~Inflater() { inflateEnd(&z_); }
  // A copy would release the same zlib state twice.
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Fills the piece as far as the data goes; the bytes written into it.
  size_t Next(std::string& piece) {
    z_.next_out = reinterpret_cast<Bytef*>(piece.data());
    z_.avail_out = static_cast<uInt>(piece.size());
    status_ = inflate(&z_, Z_NO_FLUSH);
    return piece.size() - z_.avail_out;
  }
  // No further output: the deflate stream ended, is damaged or lacks its end.
  bool Stopped() const { return status_ != Z_OK; }
  // Input that breaks off early stops with an error status instead of Z_STREAM_END, so callers
  // must ask this after Stopped to tell a complete stream from a broken one.
  bool Ended() const { return status_ == Z_STREAM_END; }

private:
  z_stream z_{};
  int status_ = Z_OK;
};

// Writes the inflated data into the stream as it comes, never more than size
// bytes; the CRC-32 of what was written. Less than size bytes fails.
uint32_t InflateInto(TStream& stream, std::string_view data, uint32_t size) {
  // Refuses an impossible claimed size before anything is written: 10 bytes of data allow at most
  // 10 * 1032 + 1032 = 11352.
  if (size > data.size() * kMaxDeflateRatio + kMaxDeflateRatio) Fail("The archive is damaged");
  Inflater inflater(data);
  // One byte more than is left shows a stream that runs longer.
  std::string piece(std::min<uint64_t>(kInflatePiece, uint64_t{size} + 1), '\0');
  uint64_t written = 0;
  uint32_t crc = 0;
  while (!inflater.Stopped()) {
    const std::string_view output(piece.data(), inflater.Next(piece));
    // Comes before the write, so surplus bytes never reach the stream. With size 100 the piece
    // holds 101 bytes; a stream of 150 fills it on the first call and fails here.
    if (written + output.size() > size) Fail("The archive is damaged");
    stream.WriteBuffer(output.data(), static_cast<int64_t>(output.size()));
    crc = Crc32(output, crc);
    written += output.size();
  }
  if (!inflater.Ended() || written != size) Fail("The archive is damaged");
  return crc;
}

}  // namespace

TStream& TZipForge::OpenStream() {
  if (stream_ == nullptr) Fail("The archive is not open");
  return *stream_;
}

void TZipForge::OpenArchive(TStream* stream, bool create) {
  auto* memory = dynamic_cast<TMemoryStream*>(stream);
  if (memory == nullptr) Fail("The archive must be held in a memory stream");
  entries_.clear();
  // A new archive counts as changed from the start, so closing it without entries still writes a
  // valid empty image.
  changed_ = create;
  if (!create) ReadImage(std::string_view(reinterpret_cast<const char*>(memory->Memory()), memory->Size()));
  // Set last, so that a closed component stays closed when the image turns out to be damaged.
  stream_ = stream;
}

void TZipForge::ReadImage(std::string_view image) {
  // The end record is the last one whose comment reaches the end of the image.
  if (image.size() < kEndSize) Fail("The archive is damaged");
  // The search starts at the last place where an end record fits and moves towards the front. In
  // an image of 1000 bytes with a 5-byte comment it starts at 978 and succeeds at 973, where 973 +
  // 22 + 5 = 1000.
  size_t end = image.size() - kEndSize;
  for (;; --end) {
    const ImageReader record(image, end, kEndSize);
    if (record.U32(0) == kEndSignature && end + kEndSize + record.U16(20) == image.size()) break;
    // Gives up at the front, before end could wrap below zero, or once the distance exceeds the
    // longest comment a 16-bit length can describe.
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
    entry.flags = central.U16(8);
    entry.method = central.U16(10);
    entry.dosDateTime = central.U32(12);
    // CRC and sizes come from the central entry, because a local header may hold zeros there when
    // the archive was written in one pass.
    entry.crc = central.U32(16);
    const uint32_t compressedSize = central.U32(20);
    entry.uncompressedSize = central.U32(24);
    entry.externalAttributes = central.U32(38);
    const size_t localOffset = central.U32(42);
    // Steps over the name, extra field and comment to the next entry. The last two are not kept,
    // so a rewritten image lacks them.
    at += kCentralEntrySize + nameLength + central.U16(30) + central.U16(32);

    const ImageReader local(image, localOffset, kLocalHeaderSize);
    if (local.U32(0) != kLocalSignature) Fail("The archive is damaged");
    // The local header has name and extra field lengths of its own, which can differ from the
    // central ones; only these lead to the data.
    const size_t dataOffset = localOffset + kLocalHeaderSize + local.U16(26) + local.U16(28);
    RequireInside(image, dataOffset, compressedSize);
    entry.data = image.substr(dataOffset, compressedSize);
    entries_.push_back(std::move(entry));
  }
}

void TZipForge::SetCompressionMode(int level) {
  if (level < 0 || level > 9) Fail("Invalid compression mode");
  // OpenArchive doesn't reset the level, so it carries over to the next archive.
  level_ = level;
}

TZipForge::Entry* TZipForge::Find(const std::string& name) {
  const std::string wanted = AnsiLowerCase(name);
  // With duplicate names the first entry wins. The returned pointer holds only until entries_
  // changes.
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& entry) { return AnsiLowerCase(entry.name) == wanted; });
  return found == entries_.end() ? nullptr : &*found;
}

void TZipForge::AddFromStream(const std::string& name, TStream& stream, int64_t position, int64_t count,
                              int attributes, double dateTime) {
  OpenStream();
  if (dateTime != 0) Fail("Only the current time can be given to an entry");
  if (name.empty() || name.size() > 0xFFFF) Fail("Invalid entry name");
  // A position past the end makes the count negative, which the next check refuses: size 100 and
  // position 120 give -20.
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
  // Stored content is moved away here, so its CRC and size must be taken before this line.
  entry.added = std::make_unique<std::string>(level_ == 0 ? std::move(content) : Deflate(content, level_));
  // The view points into a string on the heap, whose address stays the same when the entry is
  // moved or the vector grows. A string held directly in Entry could move its characters.
  entry.data = *entry.added;
  if (entry.data.size() > UINT32_MAX) Fail("Invalid entry size");
  // A replacement keeps the old entry's place in the list.
  if (Entry* existing = Find(name))
    *existing = std::move(entry);
  else
    entries_.push_back(std::move(entry));
  changed_ = true;
}

void TZipForge::ExtractToStream(const std::string& name, TStream& stream) {
  // The entries' data may lie in the archive's own memory, which such a write could change or
  // move.
  if (&stream == &OpenStream()) Fail("Cannot extract into the archive's own stream");
  const Entry* entry = Find(name);
  if (entry == nullptr) Fail("File not found in the archive: " + name);
  if (entry->flags & kEncrypted) Fail("Encrypted entries are not supported");
  if (entry->method == kStored) {
    // Stored data is checked in full before the write, so a failure leaves the stream untouched.
    if (entry->data.size() != entry->uncompressedSize || Crc32(entry->data) != entry->crc) Fail("CRC error: " + name);
    stream.WriteBuffer(entry->data.data(), static_cast<int64_t>(entry->data.size()));
  } else if (entry->method == kDeflated) {
    // The CRC of deflated data is known only after all of it has been written, so a failure must
    // undo the output. Cutting the stream to start also drops whatever it held beyond that
    // position.
    const int64_t start = stream.Position();
    try {
      if (InflateInto(stream, entry->data, entry->uncompressedSize) != entry->crc) Fail("CRC error: " + name);
    } catch (...) {
      stream.SetSize(start);
      throw;
    }
  } else {
    Fail("Unsupported compression method");
  }
}

void TZipForge::CloseArchive() {
  TStream& stream = OpenStream();
  // Cleared before the checks, so the archive counts as closed even when one of them fails; a
  // second CloseArchive then raises an error.
  stream_ = nullptr;
  if (!changed_) return;
  if (entries_.size() > 0xFFFF) Fail("Too many entries");
  // Its flag would not be written, and its data would pass for plain.
  if (std::any_of(entries_.begin(), entries_.end(), [](const Entry& entry) { return entry.flags & kEncrypted; }))
    Fail("Encrypted entries are not supported");
  // A separate buffer is needed because unchanged entries still view the stream's old memory,
  // which the final write replaces.
  ImageWriter image;
  // Runs parallel to entries_: offsets[i] is where the local header of entry i begins.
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
  // Cuts off the rest of a longer old image; otherwise the end record would no longer lie at the
  // end of the stream.
  stream.SetSize(static_cast<int64_t>(image.Bytes().size()));
}
