/*
 * Builds the bytes of a PKG3 file in memory. The typed methods serialise a block into a
 * little-endian buffer and pass it to Record, which frames it with a tag, a name and a length and
 * appends it to the builder's body. The magic is kept apart and put in front only when the bytes
 * are asked for, so Magic may be called before or after the records. Each builder method returns
 * the builder itself for chaining.
 */
#include "support/Pkg3Fixture.h"

#include "support/TempDir.h"

#include <stdexcept>

namespace {

void WriteStrip(LittleEndian& out, const Pkg3Strip& strip, uint32_t format) {
  // An override of 0 or more replaces only the written count: 2 vertices with an override of 5
  // announce 5 and still store 2.
  const int32_t vertexCount =
      strip.vertexCountOverride >= 0 ? strip.vertexCountOverride : static_cast<int32_t>(strip.vertices.size());
  out.U32(strip.primitiveType).I32(vertexCount);
  for (const Pkg3Vertex& vertex : strip.vertices) {
    // Parts are interleaved per vertex, 12 + 12 + 8 = 32 bytes with kPkg3AllParts.
    if (format & kPkg3Position)
      for (float f : vertex.position) out.F32(f);
    if (format & kPkg3Normal)
      for (float f : vertex.normal) out.F32(f);
    if (format & kPkg3TexCoord)
      for (float f : vertex.texCoord) out.F32(f);
  }
  out.I32(static_cast<int32_t>(strip.indices.size()));
  for (uint16_t index : strip.indices) out.U16(index);
}

void WriteShader(LittleEndian& out, const Pkg3Shader& shader, Pkg3Colors kind) {
  out.Name(shader.name);
  // The record size depends on the kind: 4 colours of 4 floats take 64 bytes, 3 colours of 4 bytes
  // take 12.
  if (kind == Pkg3Colors::Float) {
    for (const auto& color : shader.floatColors)
      for (float f : color) out.F32(f);
  } else {
    for (const auto& color : shader.byteColors)
      for (uint8_t b : color) out.U8(b);
  }
  out.U32(shader.value);
}

Pkg3Shader WhiteShader(const std::string& name) {
  Pkg3Shader shader;
  shader.name = name;
  // Both colour sets are filled, so the shader can be written as either kind.
  for (auto& color : shader.floatColors) color = {1, 1, 1, 1};
  for (auto& color : shader.byteColors) color = {255, 255, 255, 255};
  return shader;
}

}  // namespace

Pkg3Section Pkg3Triangles(int faceCount, float x, int32_t shaderIndex) {
  Pkg3Strip strip;
  for (int f = 0; f < faceCount; ++f) {
    const float left = x + static_cast<float>(f);
    strip.vertices.push_back({{left, 0, 0}, {0, 0, 1}, {0, 0}});
    strip.vertices.push_back({{left + 1, 0, 0}, {0, 0, 1}, {1, 0}});
    strip.vertices.push_back({{left, 1, 0}, {0, 0, 1}, {0, 1}});
    // Faces share no vertices, so face f owns indices 3f to 3f + 2; face 1 gets 3, 4, 5.
    for (int c = 0; c < 3; ++c) strip.indices.push_back(static_cast<uint16_t>(3 * f + c));
  }
  return {shaderIndex, {strip}};
}

std::string Pkg3GeometryBlock(const std::vector<Pkg3Section>& sections, uint32_t vertexFormat) {
  int32_t totalVertices = 0;
  int32_t totalIndices = 0;
  for (const Pkg3Section& section : sections)
    for (const Pkg3Strip& strip : section.strips) {
      // Totals count the stored vertices; a strip's count override does not change them.
      totalVertices += static_cast<int32_t>(strip.vertices.size());
      totalIndices += static_cast<int32_t>(strip.indices.size());
    }
  const auto sectionCount = static_cast<int32_t>(sections.size());
  LittleEndian out;
  // The section count is written twice, as the first and the fourth field.
  out.I32(sectionCount).I32(totalVertices).I32(totalIndices).I32(sectionCount).U32(vertexFormat);
  for (const Pkg3Section& section : sections) {
    out.I32(static_cast<int32_t>(section.strips.size())).I32(section.shaderIndex);
    for (const Pkg3Strip& strip : section.strips) WriteStrip(out, strip, vertexFormat);
  }
  return out.Text();
}

Pkg3Builder& Pkg3Builder::Magic(const std::string& magic) {
  magic_ = magic;
  return *this;
}

Pkg3Builder& Pkg3Builder::Mesh(const std::string& name, const std::vector<Pkg3Section>& sections,
                               uint32_t vertexFormat) {
  return Record(name, Pkg3GeometryBlock(sections, vertexFormat));
}

Pkg3Builder& Pkg3Builder::Shaders(const std::vector<std::vector<std::string>>& variants, Pkg3Colors kind) {
  std::vector<std::vector<Pkg3Shader>> shaders;
  for (const auto& names : variants) {
    shaders.emplace_back();
    for (const std::string& name : names) shaders.back().push_back(WhiteShader(name));
  }
  return Shaders(shaders, kind);
}

Pkg3Builder& Pkg3Builder::Shaders(const std::vector<std::vector<Pkg3Shader>>& variants, Pkg3Colors kind) {
  // The count shares its word with the 0x80 kind flag, so it must fit in the seven bits below; 2
  // variants of the byte kind give 0x82.
  if (variants.size() > 127) throw std::invalid_argument("at most 127 variants");
  const size_t perVariant = variants.empty() ? 0 : variants.front().size();
  std::vector<Pkg3Shader> records;
  for (const auto& variant : variants) {
    if (variant.size() != perVariant) throw std::invalid_argument("variants of different sizes");
    // Records lie variant by variant, so shader s of variant v lands at v * perVariant + s.
    records.insert(records.end(), variant.begin(), variant.end());
  }
  const uint32_t header = static_cast<uint32_t>(variants.size()) | (kind == Pkg3Colors::Byte ? 0x80u : 0u);
  return ShadersRaw(header, static_cast<int32_t>(perVariant), records, kind);
}

Pkg3Builder& Pkg3Builder::ShadersRaw(uint32_t header, int32_t shadersPerVariant,
                                     const std::vector<Pkg3Shader>& records, Pkg3Colors kind) {
  LittleEndian block;
  block.U32(header).I32(shadersPerVariant);
  for (const Pkg3Shader& shader : records) WriteShader(block, shader, kind);
  return Record("shaders", block.Text());
}

Pkg3Builder& Pkg3Builder::Offset(float x, float y, float z) {
  return Record("offset", LittleEndian().F32(x).F32(y).F32(z).Text());
}

Pkg3Builder& Pkg3Builder::Xrefs(const std::vector<Pkg3XrefItem>& items) {
  LittleEndian block;
  block.I32(static_cast<int32_t>(items.size()));
  for (const Pkg3XrefItem& item : items) {
    for (float f : item.rows) block.F32(f);
    // A longer name is cut to keep the field at 32 bytes; one of exactly 32 gets no closing zero.
    std::string name = item.name.substr(0, 32);
    name.resize(32, '\0');
    block.Bytes(name);
  }
  return Record("xrefs", block.Text());
}

Pkg3Builder& Pkg3Builder::Record(const std::string& name, const std::string& block) {
  // The length comes from the block itself, so a record with a false length has to go through Raw.
  body_.Bytes("FILE").Name(name).U32(static_cast<uint32_t>(block.size())).Bytes(block);
  return *this;
}

Pkg3Builder& Pkg3Builder::Raw(const std::string& bytes) {
  body_.Bytes(bytes);
  return *this;
}

TMemoryStream Pkg3Builder::Stream() const { return StreamOf(Bytes()); }

void Pkg3Builder::WriteTo(const std::string& fileName) const { WriteWholeFile(fileName, Bytes()); }

TMemoryStream StreamOf(const std::string& bytes) {
  TMemoryStream stream;
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  return stream;
}
