#pragma once
// Writes PKG3 geometry files from code.
//
// A car in a few lines:
//   Pkg3Builder pkg;
//   pkg.Shaders({{"Body_Red", "Glass"}, {"Body_Blue", "Glass"}})  // 2 paint variants x 2 shaders
//      .Mesh("BODY_H", {Pkg3Triangles(2, 0.0f, 0)})               // 2 faces, shader 0
//      .Mesh("GLASS_H", {Pkg3Triangles(1, 1.0f, 1)});             // 1 face, shader 1
//   TMemoryStream stream = pkg.Stream();
//
// Records appear in the order they are added. Every block is written as the
// reader expects it; Record() and LittleEndian give full control over the
// bytes for damaged files, and Bytes().substr() cuts a file short.

#include "rtl/Streams.h"
#include "support/LittleEndian.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Vertex format bits: position, normal, texture coordinate.
enum : uint32_t { kPkg3Position = 0x002, kPkg3Normal = 0x010, kPkg3TexCoord = 0x100, kPkg3AllParts = 0x112 };

struct Pkg3Vertex {
  std::array<float, 3> position{};
  std::array<float, 3> normal{};
  std::array<float, 2> texCoord{};
};

struct Pkg3Strip {
  std::vector<Pkg3Vertex> vertices;
  std::vector<uint16_t> indices;  // counted from the strip's first vertex
  uint32_t primitiveType = 3;
  // Written in place of vertices.size() when set (a count that lies).
  int32_t vertexCountOverride = -1;
};

struct Pkg3Section {
  int32_t shaderIndex = 0;
  std::vector<Pkg3Strip> strips;
};

// faceCount separate triangles in the plane z = 0, shifted by x along the x
// axis; each vertex has normal (0, 0, 1) and a texture coordinate.
Pkg3Section Pkg3Triangles(int faceCount, float x, int32_t shaderIndex);

struct Pkg3Shader {
  std::string name;
  std::array<std::array<float, 4>, 4> floatColors{};   // float kind: four RGBA colours
  std::array<std::array<uint8_t, 4>, 3> byteColors{};  // byte kind: three RGBA colours
  uint32_t value = 0;                                   // the 4 bytes after the colours
};

enum class Pkg3Colors { Float = 0, Byte = 1 };

struct Pkg3XrefItem {
  std::array<float, 12> rows{};
  std::string name;  // padded with zeros to 32 bytes
};

class Pkg3Builder {
public:
  // The 4-byte magic; "PKG3" unless changed.
  Pkg3Builder& Magic(const std::string& magic);

  // A geometry record named after the mesh, writing only the vertex parts
  // that vertexFormat announces.
  Pkg3Builder& Mesh(const std::string& name, const std::vector<Pkg3Section>& sections,
                    uint32_t vertexFormat = kPkg3AllParts);

  // A shaders record: variants[v][s] is shader s of paint variant v; every
  // variant must hold the same number of shaders. Colours default to white.
  Pkg3Builder& Shaders(const std::vector<std::vector<std::string>>& variants, Pkg3Colors kind = Pkg3Colors::Byte);
  Pkg3Builder& Shaders(const std::vector<std::vector<Pkg3Shader>>& variants, Pkg3Colors kind);
  // A shaders record with the header and count as given, then the records.
  Pkg3Builder& ShadersRaw(uint32_t header, int32_t shadersPerVariant, const std::vector<Pkg3Shader>& records,
                          Pkg3Colors kind);

  Pkg3Builder& Offset(float x, float y, float z);
  Pkg3Builder& Xrefs(const std::vector<Pkg3XrefItem>& items);

  // A FILE record with the given name and block bytes.
  Pkg3Builder& Record(const std::string& name, const std::string& block);
  // Bytes appended as they are.
  Pkg3Builder& Raw(const std::string& bytes);

  std::string Bytes() const { return magic_ + body_.Text(); }
  // The file in a memory stream at position 0.
  TMemoryStream Stream() const;
  void WriteTo(const std::string& fileName) const;

private:
  std::string magic_ = "PKG3";
  LittleEndian body_;
};

// The bytes of one geometry block (without its FILE record).
std::string Pkg3GeometryBlock(const std::vector<Pkg3Section>& sections, uint32_t vertexFormat);

// A memory stream holding bytes, at position 0.
TMemoryStream StreamOf(const std::string& bytes);
