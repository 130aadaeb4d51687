/*
 * Byte strings in PKG3 format, built by hand, are read into a CPKG, and the resulting records show
 * what was accepted and how much survives damage. Read reports on the magic; a record that fails
 * later ends the list, but the records before it stay. Many tests therefore put an offset record
 * before or after the one under test: the first shows what is kept, the second that reading went
 * on from the right byte. The CPKGMTX tests do the same for a plain block of twelve floats.
 */
#include "model/PKGFile.h"
#include "support/MtxFixture.h"
#include "support/Pkg3Fixture.h"

#include <gtest/gtest.h>

namespace {

const CPKGFile& FileAt(const CPKG& pkg, int i) { return *pkg.files.Item(i); }

template <class Block>
const Block& BlockAt(const CPKG& pkg, int i) {
  // The cast to a reference throws std::bad_cast if the record holds another kind of block, so a
  // wrong kind fails the test at once.
  return dynamic_cast<const Block&>(*FileAt(pkg, i).block);
}

// expected is the result of Read, which is also true for a file whose later records are damaged;
// such tests look at the number of records instead.
std::unique_ptr<CPKG> ReadPkg(const std::string& bytes, bool expected = true) {
  auto pkg = std::make_unique<CPKG>();
  TMemoryStream stream = StreamOf(bytes);
  EXPECT_EQ(pkg->Read(stream), expected);
  return pkg;
}

std::vector<std::string> RecordNames(const CPKG& pkg) {
  std::vector<std::string> names;
  for (int i = 0; i < pkg.files.Count(); ++i) names.push_back(FileAt(pkg, i).name.ToString());
  return names;
}

// The first three bytes may be anything, and a file shorter than four fails. A file that ends
// after its magic is valid and has no records.
TEST(CPKG, MagicNeedsOnlyItsFourthByte) {
  const struct {
    std::string bytes;
    bool read;
  } cases[] = {{"PKG3", true}, {"ABC3", true}, {"PKG2", false}, {"PK", false}, {"", false}};
  for (const auto& c : cases) {
    auto pkg = ReadPkg(c.bytes, c.read);
    EXPECT_EQ(pkg->files.Count(), 0) << c.bytes;
  }
}

// The old records may be dropped only once the new magic has been accepted; clearing the list any
// earlier would make the count 0 here.
TEST(CPKG, FailedMagicLeavesTheRecords) {
  CPKG pkg;
  TMemoryStream good = Pkg3Builder().Offset(1, 2, 3).Stream();
  ASSERT_TRUE(pkg.Read(good));
  TMemoryStream bad = StreamOf("PKG2");
  EXPECT_FALSE(pkg.Read(bad));
  EXPECT_EQ(pkg.files.Count(), 1);
}

// The match takes case into account and covers the whole text before the zero, so "Shaders" and
// "offsets" are geometry, as is any other name here that is not one of the three special ones.
TEST(CPKG, BlockKindFollowsTheNameUpToItsFirstZero) {
  const struct {
    std::string name;
    int type;
  } cases[] = {{"shaders", pkgShaders}, {"offset", pkgOffset},        {"xrefs", pkgXrefs},
               {"Shaders", pkgGeometry}, {"BODY_H", pkgGeometry},     {"", pkgGeometry},
               {std::string("offset\0x", 8), pkgOffset}, {"offsets", pkgGeometry}};
  for (const auto& c : cases) EXPECT_EQ(CreatePKGFileData(c.name)->type, c.type) << c.name;

  // The explicit length 11 covers 6 letters, the zero and 4 more; without it the string would end
  // at the zero. The record keeps the stored length, although its text is just "offset".
  auto pkg = ReadPkg(Pkg3Builder().Record(std::string("offset\0junk", 11), LittleEndian().F32(1).F32(2).F32(3).Text())
                         .Bytes());
  ASSERT_EQ(pkg->files.Count(), 1);
  EXPECT_EQ(FileAt(*pkg, 0).name.ToString(), "offset");
  EXPECT_EQ(FileAt(*pkg, 0).name.length, 11);
  EXPECT_EQ(BlockAt<CPKGFileData_Offset>(*pkg, 0).offset[2], 3.0f);
}

TEST(CPKG, ReadsEveryBlockKind) {
  Pkg3XrefItem item;
  // Value 11 of the flat array comes back as rows[3][2], since 3 * 3 + 2 = 11.
  item.rows[11] = 9;
  item.name = "WHL0";
  auto pkg = ReadPkg(Pkg3Builder()
                         .Shaders({{"Body"}})
                         .Mesh("BODY_H", {Pkg3Triangles(2, 0, 0)})
                         .Offset(1, 2, 3)
                         .Xrefs({item, item})
                         .Bytes());
  EXPECT_EQ(RecordNames(*pkg), (std::vector<std::string>{"shaders", "BODY_H", "offset", "xrefs"}));
  const auto& geometry = BlockAt<CPKGFileData_HKLVL>(*pkg, 1);
  // Two triangles that share no corners give 2 * 3 vertices and as many indices.
  EXPECT_EQ(geometry.totalVertices, 6);
  EXPECT_EQ(geometry.totalIndices, 6);
  const CPKGStrip& strip = *geometry.sections.Item(0)->strips.Item(0);
  EXPECT_EQ(strip.vertices.Count(), 6);
  EXPECT_EQ(strip.vertices.Item(1)->position[0], 1.0f);
  EXPECT_EQ(strip.vertices.Item(1)->normal[2], 1.0f);
  EXPECT_EQ(strip.vertices.Item(2)->texCoord[1], 1.0f);
  EXPECT_EQ(strip.indices.Item(5)->index, 5);
  const auto& xrefs = BlockAt<CPKGFileData_Xref>(*pkg, 3);
  ASSERT_EQ(xrefs.items.Count(), 2);
  EXPECT_EQ(xrefs.items.Item(1)->rows[3][2], 9.0f);
  EXPECT_STREQ(xrefs.items.Item(1)->name, "WHL0");
}

// A geometry record of one strip with two vertices, then an offset record
// that shows where the reading stood.
TEST(CPKGFileData_HKLVL, ReadsOnlyTheAnnouncedVertexParts) {
  // Bit 0x002 announces a position of 12 bytes, 0x010 a normal of 12 and 0x100 texture coordinates
  // of 8, so 0x112 takes 32. 0xEED sets other bits but none of these three, so its vertices take
  // no bytes.
  const struct {
    uint32_t format;
    size_t bytesPerVertex;
  } cases[] = {{0x112, 32}, {0x012, 24}, {0x102, 20}, {0x002, 12}, {0x000, 0}, {0xEED, 0}, {0xFFFFFFFF, 32}};
  Pkg3Strip strip;
  strip.vertices = {{{1, 2, 3}, {4, 5, 6}, {7, 8}}, {{1, 2, 3}, {4, 5, 6}, {7, 8}}};
  for (const auto& c : cases) {
    const std::string block = Pkg3GeometryBlock({{0, {strip}}}, c.format);
    // The block has a header of five 4-byte numbers, then 8 bytes for the section and 12 for the
    // strip, followed by the two vertices.
    EXPECT_EQ(block.size(), 20 + 8 + 12 + 2 * c.bytesPerVertex) << c.format;
    auto pkg = ReadPkg(Pkg3Builder().Mesh("M", {{0, {strip}}}, c.format).Offset(0, 0, 5).Bytes());
    ASSERT_EQ(pkg->files.Count(), 2) << c.format;
    // The 5 arrives here only if the geometry consumed exactly its own bytes.
    EXPECT_EQ(BlockAt<CPKGFileData_Offset>(*pkg, 1).offset[2], 5.0f);
    // The second vertex is examined because its values also depend on the first having been read
    // at the right size. Parts that are not announced stay 0.
    const CPKGVertex& v = *BlockAt<CPKGFileData_HKLVL>(*pkg, 0).sections.Item(0)->strips.Item(0)->vertices.Item(1);
    EXPECT_EQ(v.position[2], (c.format & 0x002) ? 3.0f : 0.0f);
    EXPECT_EQ(v.normal[2], (c.format & 0x010) ? 6.0f : 0.0f);
    EXPECT_EQ(v.texCoord[1], (c.format & 0x100) ? 8.0f : 0.0f);
  }
}

// Vertices of format 0 take no bytes, so the end of the file cannot stop a huge count; the limit
// has to. It is inclusive, and one vertex more costs the file that record but not the offset
// before it.
TEST(CPKGFileData_HKLVL, BytelessVerticesAreBounded) {
  for (int count : {kMaxBytelessVertices, kMaxBytelessVertices + 1, 0x7FFFFFFF}) {
    Pkg3Strip strip;
    strip.vertexCountOverride = count;
    auto pkg = ReadPkg(Pkg3Builder().Offset(0, 0, 0).Mesh("M", {{0, {strip}}}, 0).Bytes());
    const bool kept = count <= kMaxBytelessVertices;
    ASSERT_EQ(pkg->files.Count(), kept ? 2 : 1) << count;
    if (kept) {
      EXPECT_EQ(BlockAt<CPKGFileData_HKLVL>(*pkg, 1).sections.Item(0)->strips.Item(0)->vertices.Count(), count);
    }
  }
}

TEST(CPKGFileData_HKLVL, BytelessVerticesAreBoundedAcrossTheFile) {
  Pkg3Strip strip;
  // One such strip is within the limit, but two together exceed it: for a limit of 100 they would
  // be 51 + 51 = 102. Record A is therefore kept and B is dropped.
  strip.vertexCountOverride = kMaxBytelessVertices / 2 + 1;
  const std::string twoStrips = Pkg3Builder().Mesh("A", {{0, {strip}}}, 0).Mesh("B", {{0, {strip}}}, 0).Bytes();
  EXPECT_EQ(ReadPkg(twoStrips)->files.Count(), 1);
  // Every file has an allowance of its own.
  EXPECT_EQ(ReadPkg(twoStrips)->files.Count(), 1);
}

TEST(CPKGFileData_HKLVL, NegativeHeaderCountsFailTheRecord) {
  // Each of the first three header numbers is made negative in turn. The failed record also ends
  // the reading, so the second offset never appears.
  for (int field = 0; field < 3; ++field) {
    LittleEndian block;
    for (int i = 0; i < 3; ++i) block.I32(i == field ? INT32_MIN : 0);
    block.I32(0).U32(0x112);
    auto pkg = ReadPkg(Pkg3Builder().Offset(1, 1, 1).Record("M", block.Text()).Offset(2, 2, 2).Bytes());
    EXPECT_EQ(RecordNames(*pkg), std::vector<std::string>{"offset"}) << field;
  }
}

// Unlike the header's counts, a negative count inside a section or strip is taken as 0, and the
// record after it is still read.
TEST(CPKGFileData_HKLVL, NegativeInnerCountsGiveNoElements) {
  const auto block = [](int32_t strips, int32_t vertices, int32_t indices) {
    LittleEndian out;
    out.I32(1).I32(0).I32(0).I32(1).U32(0x112).I32(strips).I32(0);
    // With no strips to read, a strip header here would be taken for the start of the next record.
    if (strips > 0) out.U32(3).I32(vertices).I32(indices);
    return out.Text();
  };
  for (const std::string& bytes : {block(-1, 0, 0), block(1, -5, 0), block(1, 0, -5)}) {
    auto pkg = ReadPkg(Pkg3Builder().Record("M", bytes).Offset(0, 0, 0).Bytes());
    ASSERT_EQ(pkg->files.Count(), 2);
    const CPKGSection& section = *BlockAt<CPKGFileData_HKLVL>(*pkg, 0).sections.Item(0);
    for (int i = 0; i < section.strips.Count(); ++i) {
      EXPECT_EQ(section.strips.Item(i)->vertices.Count(), 0);
      EXPECT_EQ(section.strips.Item(i)->indices.Count(), 0);
    }
  }
}

TEST(CPKG, ACutFileKeepsTheRecordsBeforeTheDamage) {
  const std::string bytes = Pkg3Builder().Offset(1, 2, 3).Mesh("BODY_H", {Pkg3Triangles(3, 0, 0)}).Bytes();
  // This is 31 bytes: 4 for the magic and 27 for the offset record, including 6 for its name and
  // 12 for its three floats.
  const size_t firstRecordEnd = 4 + 4 + 1 + 6 + 4 + 12;
  // The first length cuts exactly between the records. Steps of 7 then move the cut through
  // different bytes of the 4-byte fields.
  for (size_t length = firstRecordEnd; length < bytes.size(); length += 7) {
    auto pkg = ReadPkg(bytes.substr(0, length));
    EXPECT_EQ(RecordNames(*pkg), std::vector<std::string>{"offset"}) << length;
  }
  EXPECT_EQ(ReadPkg(bytes)->files.Count(), 2);
}

// Both colour arrays are filled, so the same record can be written with either kind of colours.
Pkg3Shader Named(const std::string& name) {
  Pkg3Shader shader;
  shader.name = name;
  shader.byteColors[1] = {1, 2, 3, 4};
  shader.floatColors[1] = {0.5f, 0.25f, 0, 1};
  return shader;
}

// Bit 0x80 selects byte colours and the low seven bits count the variants: 0x83 is 3 variants of 4
// shaders, so 12. The higher bits change nothing, as 0xFFFFFF83 shows.
TEST(CPKGFileData_Shaders, HeaderGivesKindAndVariantCount) {
  const struct {
    uint32_t header;
    Pkg3Colors kind;
    int expected;
  } cases[] = {{0x83, Pkg3Colors::Byte, 12}, {0x03, Pkg3Colors::Float, 12}, {0x00, Pkg3Colors::Float, 0},
               {0xFFFFFF83, Pkg3Colors::Byte, 12}};
  for (const auto& c : cases) {
    std::vector<Pkg3Shader> records;
    for (int i = 0; i < 12; ++i) records.push_back(Named("S" + std::to_string(i)));
    auto pkg = ReadPkg(Pkg3Builder().ShadersRaw(c.header, 4, records, c.kind).Bytes());
    const auto& block = BlockAt<CPKGFileData_Shaders>(*pkg, 0);
    EXPECT_EQ(block.header, c.header);
    EXPECT_EQ(block.kind, static_cast<int>(c.kind));
    EXPECT_EQ(block.shadersPerVariant, 4);
    ASSERT_EQ(block.shaders.Count(), c.expected) << c.header;
    // With no variants announced, the 12 records written are left unread and there is no last
    // shader to examine.
    if (c.expected == 0) continue;
    // The twelfth shader is right only if the eleven before it were read at their proper size.
    const CPKGShader& last = *block.shaders.Item(11);
    EXPECT_EQ(last.name.ToString(), "S11");
    EXPECT_EQ(last.kind, static_cast<int>(c.kind));
    if (c.kind == Pkg3Colors::Byte)
      EXPECT_EQ(dynamic_cast<const CIntPKGShader&>(last).colors[1][3], 4);
    else
      EXPECT_EQ(dynamic_cast<const CFloatPKGShader&>(last).colors[1][1], 0.25f);
  }
}

// A shader block that ends early is kept with its complete shaders, whereas geometry and xrefs
// lose the whole record.
TEST(CPKGFileData_Shaders, CutShortKeepsTheRecordsReadAndSucceeds) {
  std::vector<Pkg3Shader> records;
  for (int i = 0; i < 5; ++i) records.push_back(Named("S" + std::to_string(i)));
  // 12 announced; the sixth holds only its name and one byte of colour.
  const std::string bytes = Pkg3Builder().ShadersRaw(0x83, 4, records, Pkg3Colors::Byte).Bytes();
  for (const std::string& cut : {bytes, bytes + LittleEndian().Name("S5").U8(1).Text()}) {
    auto pkg = ReadPkg(cut);
    ASSERT_EQ(pkg->files.Count(), 1);
    EXPECT_EQ(BlockAt<CPKGFileData_Shaders>(*pkg, 0).shaders.Count(), 5);
  }
}

// One missing byte in the second item discards the first item too, as the record is kept whole or
// not at all.
TEST(CPKGFileData_Xref, AShortItemFailsTheRecord) {
  const std::string bytes = Pkg3Builder().Offset(0, 0, 0).Xrefs({Pkg3XrefItem{}, Pkg3XrefItem{}}).Bytes();
  EXPECT_EQ(ReadPkg(bytes)->files.Count(), 2);
  EXPECT_EQ(ReadPkg(bytes.substr(0, bytes.size() - 1))->files.Count(), 1);
}

// 40 bytes hold ten floats, which stay in place although Read fails. Of 52 bytes Read takes 48 and
// leaves the stream there.
TEST(CPKGMTX, ReadsTwelveFloatsAndStopsAtTheFirstShortOne) {
  std::array<float, 12> values;
  for (int i = 0; i < 12; ++i) values[i] = static_cast<float>(i + 1);
  const std::string bytes = MtxBytes(values);
  ASSERT_EQ(bytes.size(), 48u);
  const struct {
    size_t length;
    bool read;
    int filled;
  } cases[] = {{48, true, 12}, {52, true, 12}, {40, false, 10}, {0, false, 0}};
  for (const auto& c : cases) {
    TMemoryStream stream = StreamOf((bytes + "\x01\x02\x03\x04").substr(0, c.length));
    // The braces set the rows to zero, so a float that was not read can be told from one that was.
    CPKGMTX mtx{};
    EXPECT_EQ(mtx.Read(stream), c.read) << c.length;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(mtx.rows[i / 3][i % 3], i < c.filled ? values[i] : 0.0f);
    if (c.read) {
      EXPECT_EQ(stream.Position(), 48);
    }
  }
}

TEST(CPKGMTX, WritesWhatItReads) {
  TMemoryStream in = StreamOf(MtxAt(0.25f, -1.5f, 3));
  CPKGMTX mtx{};
  ASSERT_TRUE(mtx.Read(in));
  EXPECT_EQ(mtx.rows[3][1], -1.5f);
  TMemoryStream out;
  ASSERT_TRUE(mtx.Write(out));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Memory()), 48), MtxAt(0.25f, -1.5f, 3));
}

}  // namespace
