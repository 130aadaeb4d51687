#pragma once
// Reader of PKG3 geometry files and the ".mtx" matrix record. All numbers are
// little-endian, floats IEEE single precision, with no padding.

#include "model/Uni3D.h"
#include "rtl/Streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// True when all n bytes arrived or were written.
bool ReadExact(TStream& stream, void* buffer, int64_t n);
bool WriteExact(TStream& stream, const void* buffer, int64_t n);

// Fixed-size fields, read one after another; false at the first short read.
bool ReadVec3(TStream& stream, float v[3]);
bool ReadVec2(TStream& stream, float v[2]);
bool ReadVec4(TStream& stream, float v[4]);
bool ReadColor4b(TStream& stream, uint8_t c[4]);
bool ReadU16(TStream& stream, uint16_t& value);
bool WriteVec3(TStream& stream, const float v[3]);

// A name of at most 255 characters, stored after its length byte.
class CString {
public:
  bool Read(TStream& stream);
  // The characters up to the first zero byte.
  std::string ToString() const;

  uint8_t length = 0;
  std::vector<char> data;  // length + 1 zero-filled bytes once read
};

enum { pkgGeometry = 0, pkgShaders = 1, pkgOffset = 2, pkgXrefs = 3 };

// The block of one FILE record.
class CPKGFileData {
public:
  explicit CPKGFileData(int type) : type(type) {}
  virtual ~CPKGFileData() = default;
  virtual bool Read(TStream& stream) = 0;

  int type;
};

// Vertex format bits.
enum : uint32_t { pkgPosition = 0x002, pkgNormal = 0x010, pkgTexCoord = 0x100 };

class CPKGVertex {
public:
  explicit CPKGVertex(uint32_t format) : format(format) {}
  // Reads the parts that format announces; the others stay 0.
  bool Read(TStream& stream);

  uint32_t format;
  float position[3] = {0, 0, 0};
  float normal[3] = {0, 0, 0};
  float texCoord[2] = {0, 0};
};

class CPKGIndic {
public:
  bool Read(TStream& stream) { return ReadU16(stream, index); }

  uint16_t index = 0;
};

// The most vertices that take no bytes (a vertex format without position,
// normal and texture coordinate) one PKG3 stream may announce in all its
// FILE records together: as many as the 16-bit indices of one strip can
// address.
constexpr int kMaxBytelessVertices = 65536;

class CPKGStrip {
public:
  explicit CPKGStrip(uint32_t format) : format(format) {}
  bool Read(TStream& stream);

  uint32_t format;
  uint32_t primitiveType = 3;  // not interpreted: indices are read as triangles
  CList<CPKGVertex> vertices;
  CList<CPKGIndic> indices;  // counted from the strip's first vertex
};

class CPKGSection {
public:
  explicit CPKGSection(uint32_t format) : format(format) {}
  bool Read(TStream& stream);

  uint32_t format;
  int shaderIndex = 0;
  CList<CPKGStrip> strips;
};

// A geometry block: one mesh.
class CPKGFileData_HKLVL : public CPKGFileData {
public:
  CPKGFileData_HKLVL() : CPKGFileData(pkgGeometry) {}
  bool Read(TStream& stream) override;

  int totalVertices = 0;
  int totalIndices = 0;
  uint32_t vertexFormat = pkgPosition | pkgNormal | pkgTexCoord;
  CList<CPKGSection> sections;
};

enum { pkgFloatColors = 0, pkgByteColors = 1 };

class CPKGShader {
public:
  explicit CPKGShader(int kind) : kind(kind) {}
  virtual ~CPKGShader() = default;
  virtual bool Read(TStream& stream) = 0;

  int kind;
  CString name;
};

class CFloatPKGShader : public CPKGShader {
public:
  CFloatPKGShader() : CPKGShader(pkgFloatColors) {}
  bool Read(TStream& stream) override;

  float colors[4][4] = {};
  uint8_t value[4] = {};
};

class CIntPKGShader : public CPKGShader {
public:
  CIntPKGShader() : CPKGShader(pkgByteColors) {}
  bool Read(TStream& stream) override;

  uint8_t colors[3][4] = {};
  uint8_t value[4] = {};
};

// The materials of all paint variants, stored variant by variant.
class CPKGFileData_Shaders : public CPKGFileData {
public:
  CPKGFileData_Shaders() : CPKGFileData(pkgShaders) {}
  // A block cut short inside its records keeps those read and succeeds.
  bool Read(TStream& stream) override;

  uint32_t header = 0;  // bits 0-6 variant count, bit 7 byte colours
  int shadersPerVariant = 0;
  int kind = pkgByteColors;
  CList<CPKGShader> shaders;
};

class CPKGFileData_Offset : public CPKGFileData {
public:
  CPKGFileData_Offset() : CPKGFileData(pkgOffset) {}
  bool Read(TStream& stream) override;

  float offset[3] = {0, 0, 0};
};

class CPKGFileData_Xref_Item {
public:
  bool Read(TStream& stream);

  float rows[4][3] = {};
  char name[32] = {};
};

class CPKGFileData_Xref : public CPKGFileData {
public:
  CPKGFileData_Xref() : CPKGFileData(pkgXrefs) {}
  bool Read(TStream& stream) override;

  CList<CPKGFileData_Xref_Item> items;
};

// The block kind for a record name: "shaders", "offset", "xrefs", otherwise geometry.
std::unique_ptr<CPKGFileData> CreatePKGFileData(const std::string& name);
// None for a kind other than float or byte colours.
std::unique_ptr<CPKGShader> CreatePKGShader(int kind);

class CPKGFile {
public:
  bool Read(TStream& stream);

  char tag[4] = {'F', 'I', 'L', 'E'};
  CString name;
  uint32_t size = 0;  // as stored; not used
  std::unique_ptr<CPKGFileData> block;
};

class CPKG {
public:
  // The records up to the first that fails to read; false when the magic
  // does not end in "3".
  bool Read(TStream& stream);

  char magic[4] = {'P', 'K', 'G', '3'};
  CList<CPKGFile> files;
};

// One ".mtx" matrix: four rows of x, y, z; row 3 is the mesh position.
class CPKGMTX {
public:
  // False at the first short read; the rows read before stay filled.
  bool Read(TStream& stream);
  bool Write(TStream& stream) const;

  float rows[4][3];
};
