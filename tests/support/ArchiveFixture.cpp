/*
 * Builds ZIP images field by field and reads them back with a small parser. MakeZipImage collects
 * local headers with their data in one buffer and central entries in another, then joins the two
 * and adds the end record. The readers all go through ReadRawEntries, which starts from the end
 * record and follows the central directory; they differ in what they keep and whether they inflate
 * it. The Info-ZIP functions run the command line tools instead.
 */
#include "support/ArchiveFixture.h"

#include "rtl/LittleEndian.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <zlib.h>

namespace {

// One constant for every entry, so the image does not depend on the clock.
const uint32_t kFixedDosTime = 0x5A2C6E00;

// The bounds check turns a truncated image or a wrong offset into an exception instead of a read
// outside the string.
uint32_t Get16(const std::string& in, size_t at) {
  if (at + 2 > in.size()) throw std::runtime_error("ZIP fixture: read past the end");
  return LittleEndianU16(reinterpret_cast<const uint8_t*>(in.data() + at));
}

uint32_t Get32(const std::string& in, size_t at) {
  if (at + 4 > in.size()) throw std::runtime_error("ZIP fixture: read past the end");
  return LittleEndianU32(reinterpret_cast<const uint8_t*>(in.data() + at));
}

// Replaces as many bytes as it writes, so the image keeps its length and the offsets stored in it
// still hold.
void Overwrite(std::string& bytes, size_t at, const std::string& field) {
  if (at + field.size() > bytes.size()) throw std::out_of_range("ZIP fixture: patch past the end");
  bytes.replace(at, field.size(), field);
}

std::string RawDeflate(const std::string& data) {
  z_stream z{};
  // Negative window bits select raw deflate without zlib's header and checksum, the form that ZIP
  // entries hold.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound is the upper limit for a single call with Z_FINISH, so one call is enough and the
  // string is cut to the real length afterwards.
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string RawInflate(const std::string& data, size_t size) {
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  // The buffer has exactly the announced size, so data that inflates to more cannot reach
  // Z_STREAM_END, and data that inflates to less fails the comparison with total_out.
  std::string out(size, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  if (status != Z_STREAM_END || z.total_out != size) throw std::runtime_error("ZIP fixture: bad deflate data");
  return out;
}

uint32_t Crc(const std::string& data) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// An "extended timestamp" extra field whose length differs between the local
// header (modification and access time) and the central entry (modification time).
std::string ExtraField(bool local) {
  LittleEndianWriter field;
  field.U16(0x5455);
  // Counts the flag byte and four bytes per time: 1 + 4 + 4 = 9 or 1 + 4 = 5. With the four bytes
  // of id and length the field takes 13 bytes locally and 9 centrally.
  field.U16(local ? 9 : 5);
  field.Append("\x03");
  field.U32(1700000000);
  if (local) field.U32(1700000000);
  return field.Bytes();
}

// The fields that a local header and a central entry share, from the
// version needed to the extra field's length.
void AppendSharedFields(LittleEndianWriter& record, const FixtureEntry& entry, const std::string& stored,
                        const std::string& extra) {
  record.U16(20);
  record.U16(entry.encrypted ? 1 : 0);
  record.U16(entry.deflate ? 8 : 0);
  record.U32(kFixedDosTime);
  // The checksum and the second size describe the plain data, the first size the bytes as stored.
  // For an entry that is not deflated both sizes are equal.
  record.U32(Crc(entry.data));
  record.U32(static_cast<uint32_t>(stored.size()));
  record.U32(static_cast<uint32_t>(entry.data.size()));
  record.U16(static_cast<uint16_t>(entry.name.size()));
  record.U16(static_cast<uint16_t>(extra.size()));
}

// An entry as the archive holds it: data is still compressed when method is 8, and
// uncompressedSize then tells RawInflate how much to expect.
struct RawEntry {
  std::string name;
  uint16_t method;
  uint32_t uncompressedSize;
  std::string data;
};

std::vector<RawEntry> ReadRawEntries(const std::string& zip) {
  // An end record without a comment takes 22 bytes. A shorter image must stop here, or the
  // subtraction below would wrap around.
  if (zip.size() < 22) throw std::runtime_error("ZIP fixture: no end record");
  size_t end = zip.size() - 22;
  // Searches backwards, as a comment of unknown length may follow the record. The comment length
  // must also lead exactly to the end of the image, so a signature that merely occurs in a comment
  // is passed over. A 15-byte comment puts the record 37 bytes before the end.
  while (Get32(zip, end) != 0x06054B50 || end + 22 + Get16(zip, end + 20) != zip.size()) {
    if (end == 0) throw std::runtime_error("ZIP fixture: no end record");
    --end;
  }
  std::vector<RawEntry> entries;
  size_t at = Get32(zip, end + 16);
  for (uint32_t i = 0, count = Get16(zip, end + 10); i < count; ++i) {
    if (Get32(zip, at) != 0x02014B50) throw std::runtime_error("ZIP fixture: bad central entry");
    const uint32_t nameLength = Get16(zip, at + 28);
    const size_t local = Get32(zip, at + 42);
    // The name and extra lengths come from the local header, since its extra field may differ in
    // length from the central one. With the fixture's 13 and 9 bytes, the central length would
    // start the data 4 bytes early.
    const size_t data = local + 30 + Get16(zip, local + 26) + Get16(zip, local + 28);
    // Taken from the central entry because a streamed archive's local header does not know the
    // size yet.
    const uint32_t compressedSize = Get32(zip, at + 20);
    if (Get32(zip, local) != 0x04034B50 || data + compressedSize > zip.size())
      throw std::runtime_error("ZIP fixture: bad local header");
    entries.push_back({zip.substr(at + 46, nameLength), static_cast<uint16_t>(Get16(zip, at + 10)),
                       Get32(zip, at + 24), zip.substr(data, compressedSize)});
    // Steps over the fixed 46 bytes, name, extra field and comment: "a.txt" with 9 extra bytes and
    // a 16-byte comment gives 46 + 5 + 9 + 16 = 76.
    at += 46 + nameLength + Get16(zip, at + 30) + Get16(zip, at + 32);
  }
  return entries;
}

}  // namespace

std::string MakeZipImage(const std::vector<FixtureEntry>& entries, ZipImageOptions options) {
  LittleEndianWriter image;
  LittleEndianWriter directory;
  for (const FixtureEntry& entry : entries) {
    const std::string stored = entry.deflate ? RawDeflate(entry.data) : entry.data;
    const std::string localExtra = options.extraFields ? ExtraField(true) : "";
    const std::string centralExtra = options.extraFields ? ExtraField(false) : "";
    const std::string comment = options.comments ? "comment of " + entry.name : "";
    // Taken before the local header is appended, so that it points at the signature.
    const uint32_t offset = static_cast<uint32_t>(image.Bytes().size());

    image.U32(0x04034B50);
    AppendSharedFields(image, entry, stored, localExtra);
    image.Append(entry.name + localExtra + stored);

    directory.U32(0x02014B50);
    // The version that made the entry is found only in the central directory, so it stays out of
    // the shared fields.
    directory.U16(20);
    AppendSharedFields(directory, entry, stored, centralExtra);
    directory.U16(static_cast<uint16_t>(comment.size()));
    directory.U16(0);
    directory.U16(0);
    directory.U32(0x20);
    directory.U32(offset);
    directory.Append(entry.name + centralExtra + comment);
  }
  const std::string archiveComment = options.comments ? options.archiveComment : "";
  // Must be read before the directory is appended, while the size of the image is still the
  // directory's start.
  const uint32_t directoryOffset = static_cast<uint32_t>(image.Bytes().size());
  image.Append(directory.Bytes());
  image.U32(0x06054B50);
  image.U16(0);
  image.U16(0);
  image.U16(static_cast<uint16_t>(entries.size()));
  image.U16(static_cast<uint16_t>(entries.size()));
  image.U32(static_cast<uint32_t>(directory.Bytes().size()));
  image.U32(directoryOffset);
  // Written even when it is 0, since ReadRawEntries uses this length to recognise the record.
  image.U16(static_cast<uint16_t>(archiveComment.size()));
  return image.Bytes() + archiveComment;
}

void PatchU16(std::string& bytes, size_t at, uint16_t value) {
  LittleEndianWriter field;
  field.U16(value);
  Overwrite(bytes, at, field.Bytes());
}

void PatchU32(std::string& bytes, size_t at, uint32_t value) {
  LittleEndianWriter field;
  field.U32(value);
  Overwrite(bytes, at, field.Bytes());
}

void WriteArchive(const std::string& path, const std::vector<FixtureEntry>& entries, ZipImageOptions options) {
  WriteWholeFile(path, MakeZipImage(entries, options));
}

std::map<std::string, std::string> ReadArchiveEntries(const std::string& path) {
  return ReadImageEntries(ReadWholeFile(path));
}

std::map<std::string, std::string> ReadImageEntries(const std::string& image) {
  std::map<std::string, std::string> result;
  // Data of a method other than 8 is returned as stored. When a name occurs twice, the later
  // directory entry replaces the earlier one.
  for (const RawEntry& entry : ReadRawEntries(image))
    result[entry.name] = entry.method == 8 ? RawInflate(entry.data, entry.uncompressedSize) : entry.data;
  return result;
}

std::map<std::string, std::string> ReadCompressedEntries(const std::string& path) {
  std::map<std::string, std::string> result;
  for (const RawEntry& entry : ReadRawEntries(ReadWholeFile(path))) result[entry.name] = entry.data;
  return result;
}

std::vector<std::pair<std::string, std::string>> ReadStoredEntries(const std::string& image) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const RawEntry& entry : ReadRawEntries(image)) entries.emplace_back(entry.name, entry.data);
  return entries;
}

std::vector<std::string> ReadEntryNames(const std::string& path) {
  std::vector<std::string> names;
  for (const RawEntry& entry : ReadRawEntries(ReadWholeFile(path))) names.push_back(entry.name);
  return names;
}

bool UnzipTestPasses(const std::string& path) {
  return std::system(("unzip -tq '" + path + "' >/dev/null 2>&1").c_str()) == 0;
}

void WriteInfoZipArchive(const std::string& path, const std::vector<FixtureEntry>& entries, InfoZip style) {
  TempDir files;
  for (const FixtureEntry& entry : entries) {
    // Entry names may contain folders, such as "tune/cara.info", which must exist before the file
    // is written.
    std::filesystem::create_directories(std::filesystem::path(files.File(entry.name)).parent_path());
    WriteWholeFile(files.File(entry.name), entry.data);
  }
  // The commands change into the scratch directory, where a relative path would lead elsewhere.
  const std::string target = std::filesystem::absolute(path).string();
  const std::string zip = std::string("cd '") + files.Path() + "' && zip -q -D " +
                          (style == InfoZip::kPlain ? "" : "-X ");
  auto run = [](const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("zip failed: " + command);
  };
  if (style == InfoZip::kStreamed) {
    // One run writes the whole archive to its output; -n keeps the listed names stored.
    std::string names, stored;
    for (const FixtureEntry& entry : entries) {
      names += " '" + entry.name + "'";
      // zip's -n takes name endings separated by colons, and a full name serves as its own ending.
      // Another entry whose name ends the same way is stored too.
      if (!entry.deflate) stored += (stored.empty() ? "" : ":") + entry.name;
    }
    run(zip + "-9 " + (stored.empty() ? "" : "-n '" + stored + "' ") + "-" + names + " | cat > '" + target + "'");
    return;
  }
  // The compression level holds for a whole run, so each entry gets its own. The first run creates
  // the archive and later ones add to it, as they would to a target that already exists.
  for (const FixtureEntry& entry : entries)
    run(zip + (entry.deflate ? "-9 '" : "-0 '") + target + "' '" + entry.name + "'");
}
