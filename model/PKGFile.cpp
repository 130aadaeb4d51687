#include "model/PKGFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the file formats are read in place");

namespace {

bool ReadU32(TStream& stream, uint32_t& value) { return ReadExact(stream, &value, 4); }

bool ReadI32(TStream& stream, int& value) { return ReadExact(stream, &value, 4); }

// Reads a count that must not be negative.
bool ReadCount(TStream& stream, int& value) { return ReadI32(stream, value) && value >= 0; }

// Reads count elements of a list, each made by create, appending those that
// arrive in full; false at the first that does not.
template <class T, class Create>
bool ReadElements(TStream& stream, CList<T>& list, int count, Create create) {
  list.Clear();
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<T> element = create();
    if (!element->Read(stream)) return false;
    list.Add(element.release());
  }
  return true;
}

// What is left of the byteless vertices of the PKG3 stream being read. Such
// vertices cost no file bytes, so a damaged stream could otherwise chain
// strips into a runaway allocation; CPKG::Read grants each stream one
// allowance, shared by all its FILE records.
thread_local int bytelessAllowance = kMaxBytelessVertices;

bool TakeBytelessVertices(int count) {
  if (count > bytelessAllowance) return false;
  bytelessAllowance -= std::max(count, 0);
  return true;
}

}  // namespace

bool ReadExact(TStream& stream, void* buffer, int64_t n) { return stream.Read(buffer, n) == n; }

bool WriteExact(TStream& stream, const void* buffer, int64_t n) { return stream.Write(buffer, n) == n; }

// The floats and bytes lie in the file as in memory (little-endian).
bool ReadVec3(TStream& stream, float v[3]) { return ReadExact(stream, v, 12); }

bool ReadVec2(TStream& stream, float v[2]) { return ReadExact(stream, v, 8); }

bool ReadVec4(TStream& stream, float v[4]) { return ReadExact(stream, v, 16); }

bool ReadColor4b(TStream& stream, uint8_t c[4]) { return ReadExact(stream, c, 4); }

bool ReadU16(TStream& stream, uint16_t& value) { return ReadExact(stream, &value, 2); }

bool WriteVec3(TStream& stream, const float v[3]) { return WriteExact(stream, v, 12); }

// --- CString ---

bool CString::Read(TStream& stream) {
  if (!ReadExact(stream, &length, 1)) return false;
  data.assign(length + 1u, '\0');
  return length == 0 || ReadExact(stream, data.data(), length);
}

std::string CString::ToString() const { return data.empty() ? std::string() : std::string(data.data()); }

// --- geometry ---

bool CPKGVertex::Read(TStream& stream) {
  if ((format & pkgPosition) && !ReadVec3(stream, position)) return false;
  if ((format & pkgNormal) && !ReadVec3(stream, normal)) return false;
  if ((format & pkgTexCoord) && !ReadVec2(stream, texCoord)) return false;
  return true;
}

bool CPKGStrip::Read(TStream& stream) {
  int vertexCount = 0;
  if (!ReadU32(stream, primitiveType) || !ReadI32(stream, vertexCount)) return false;
  const bool byteless = (format & (pkgPosition | pkgNormal | pkgTexCoord)) == 0;
  if (byteless && !TakeBytelessVertices(vertexCount)) return false;
  if (!ReadElements(stream, vertices, vertexCount, [this] { return std::make_unique<CPKGVertex>(format); }))
    return false;

  int indexCount = 0;
  if (!ReadI32(stream, indexCount)) return false;
  return ReadElements(stream, indices, indexCount, [] { return std::make_unique<CPKGIndic>(); });
}

bool CPKGSection::Read(TStream& stream) {
  int stripCount = 0;
  if (!ReadI32(stream, stripCount) || !ReadI32(stream, shaderIndex)) return false;
  return ReadElements(stream, strips, stripCount, [this] { return std::make_unique<CPKGStrip>(format); });
}

bool CPKGFileData_HKLVL::Read(TStream& stream) {
  int sectionCount = 0;
  int repeatedSectionCount = 0;
  if (!ReadCount(stream, sectionCount) || !ReadCount(stream, totalVertices) ||
      !ReadCount(stream, totalIndices) || !ReadI32(stream, repeatedSectionCount) ||
      !ReadU32(stream, vertexFormat))
    return false;
  return ReadElements(stream, sections, sectionCount,
                      [this] { return std::make_unique<CPKGSection>(vertexFormat); });
}

// --- shaders ---

bool CFloatPKGShader::Read(TStream& stream) {
  if (!name.Read(stream)) return false;
  for (auto& color : colors)
    if (!ReadVec4(stream, color)) return false;
  return ReadExact(stream, value, 4);
}

bool CIntPKGShader::Read(TStream& stream) {
  if (!name.Read(stream)) return false;
  for (auto& color : colors)
    if (!ReadColor4b(stream, color)) return false;
  return ReadExact(stream, value, 4);
}

bool CPKGFileData_Shaders::Read(TStream& stream) {
  if (!ReadU32(stream, header) || !ReadI32(stream, shadersPerVariant)) return false;
  kind = (header >> 7) & 1;
  const int variantCount = header & 0x7F;
  // The record count is the product as a signed 32-bit number.
  const auto count = static_cast<int32_t>(static_cast<uint32_t>(variantCount) * static_cast<uint32_t>(shadersPerVariant));
  // A block cut short keeps the records read so far and still counts as read.
  ReadElements(stream, shaders, count, [this] { return CreatePKGShader(kind); });
  return true;
}

std::unique_ptr<CPKGShader> CreatePKGShader(int kind) {
  switch (kind) {
    case pkgFloatColors:
      return std::make_unique<CFloatPKGShader>();
    case pkgByteColors:
      return std::make_unique<CIntPKGShader>();
    default:
      return nullptr;
  }
}

// --- offset and cross-references ---

bool CPKGFileData_Offset::Read(TStream& stream) { return ReadVec3(stream, offset); }

bool CPKGFileData_Xref_Item::Read(TStream& stream) {
  for (auto& row : rows)
    if (!ReadVec3(stream, row)) return false;
  return ReadExact(stream, name, sizeof name);
}

bool CPKGFileData_Xref::Read(TStream& stream) {
  int count = 0;
  if (!ReadI32(stream, count)) return false;
  return ReadElements(stream, items, count, [] { return std::make_unique<CPKGFileData_Xref_Item>(); });
}

// --- records ---

std::unique_ptr<CPKGFileData> CreatePKGFileData(const std::string& recordName) {
  const std::string name = recordName.c_str();  // up to the first zero byte
  if (name == "offset") return std::make_unique<CPKGFileData_Offset>();
  if (name == "xrefs") return std::make_unique<CPKGFileData_Xref>();
  if (name == "shaders") return std::make_unique<CPKGFileData_Shaders>();
  return std::make_unique<CPKGFileData_HKLVL>();
}

bool CPKGFile::Read(TStream& stream) {
  if (!ReadExact(stream, tag, 4) || !name.Read(stream) || !ReadU32(stream, size)) return false;
  block = CreatePKGFileData(name.ToString());
  return block->Read(stream);
}

bool CPKG::Read(TStream& stream) {
  if (!ReadExact(stream, magic, 4) || magic[3] != '3') return false;
  files.Clear();
  bytelessAllowance = kMaxBytelessVertices;
  for (;;) {
    auto file = std::make_unique<CPKGFile>();
    if (!file->Read(stream)) break;
    files.Add(file.release());
  }
  return true;
}

// --- matrix record ---

bool CPKGMTX::Read(TStream& stream) {
  for (auto& row : rows)
    if (!ReadVec3(stream, row)) return false;
  return true;
}

bool CPKGMTX::Write(TStream& stream) const {
  for (const auto& row : rows)
    if (!WriteVec3(stream, row)) return false;
  return true;
}
