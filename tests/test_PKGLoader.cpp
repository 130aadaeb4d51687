/*
 * PKG3 files built in memory are converted into a C3DModel, and the materials, meshes and faces
 * that result are compared with lists written out here. BuildMaterials turns the shaders into
 * materials and returns a map from a shader's place in its variant to a material index.
 * LoadPKGModel gives the faces the materials of that map and adds the meshes that pass the filter.
 * Loading into a model that already has content appends to it and may reuse its materials, so
 * several tests load twice.
 */
#include "model/PKGLoader.h"
#include "support/Pkg3Fixture.h"

#include <gtest/gtest.h>

namespace {

// The defaults convert all meshes: an empty filter matches any name, and a maxMeshes of 0 sets no
// limit.
void Load(C3DModel& model, const Pkg3Builder& pkg, const std::string& filter = "", int maxMeshes = 0,
          bool keepVariants = true) {
  TMemoryStream stream = pkg.Stream();
  LoadPKGModel(stream, model, filter, maxMeshes, keepVariants);
}

// Entry i of the result is the index in model.materials for shader i of the first variant. Read's
// result is dropped, so a failed read would show as a wrong map.
std::vector<int> MapOf(C3DModel& model, const Pkg3Builder& pkg, bool keepVariants = true) {
  CPKG tree;
  TMemoryStream stream = pkg.Stream();
  tree.Read(stream);
  return BuildMaterials(tree, model, keepVariants);
}

std::vector<std::string> MaterialNames(const C3DModel& model) {
  std::vector<std::string> names;
  for (int i = 0; i < model.materials.Count(); ++i) names.push_back(model.materials.Item(i)->name);
  return names;
}

std::vector<std::string> Variants(const C3DModel& model, int material) {
  std::vector<std::string> names;
  const auto& list = model.materials.Item(material)->variantTextures;
  for (int i = 0; i < list.Count(); ++i) names.push_back(*list.Item(i));
  return names;
}

std::vector<std::string> MeshNames(const C3DModel& model) {
  std::vector<std::string> names;
  for (int i = 0; i < model.meshes.Count(); ++i) names.push_back(model.meshes.Item(i)->name);
  return names;
}

using Names = std::vector<std::string>;

// Each inner list is one variant, and shaders at the same place belong together: B2 is the second
// variant of B. Tests that need meshes as well extend a copy.
const Pkg3Builder kTwoVariants = Pkg3Builder().Shaders({{"A", "B", "C"}, {"A2", "B2", "C2"}});

TEST(BuildMaterials, FirstVariantMakesMaterialsWithTheirVariantNames) {
  C3DModel model;
  EXPECT_EQ(MapOf(model, kTwoVariants), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(MaterialNames(model), (Names{"A", "B", "C"}));
  EXPECT_EQ(model.materials.Item(1)->textureName, "B");
  // A material lists the names at its place in all variants, its own name first.
  EXPECT_EQ(Variants(model, 0), (Names{"A", "A2"}));
  EXPECT_EQ(Variants(model, 1), (Names{"B", "B2"}));
  EXPECT_EQ(Variants(model, 2), (Names{"C", "C2"}));

  C3DModel without;
  MapOf(without, kTwoVariants, false);
  EXPECT_EQ(without.materials.Item(0)->variantTextures.Count(), 0);
}

TEST(BuildMaterials, ASecondLoadReusesMatchingMaterials) {
  C3DModel model;
  MapOf(model, kTwoVariants);
  const Pkg3Builder trailer = Pkg3Builder().Shaders({{"a", "T"}, {"a_blue", "T2"}});
  // "a" matches the existing "A" regardless of case and gives 0, while "T" is new and becomes
  // material 3. The reused material keeps its old variant names, so "a_blue" is not added to it.
  EXPECT_EQ(MapOf(model, trailer), (std::vector<int>{0, 3}));
  EXPECT_EQ(MaterialNames(model), (Names{"A", "B", "C", "T"}));
  EXPECT_EQ(Variants(model, 0), (Names{"A", "A2"}));
  EXPECT_EQ(Variants(model, 3), (Names{"T", "T2"}));
}

// Materials made during the same load are not candidates for reuse; otherwise the second "Glass"
// would map to 0 as well.
TEST(BuildMaterials, SameNamesInOneFileMakeTwoMaterials) {
  C3DModel model;
  EXPECT_EQ(MapOf(model, Pkg3Builder().Shaders({{"Glass", "Glass"}})), (std::vector<int>{0, 1}));
  EXPECT_EQ(MaterialNames(model), (Names{"Glass", "Glass"}));
}

TEST(BuildMaterials, ColoursFollowTheShaderKind) {
  Pkg3Shader shader;
  shader.name = "Paint";
  // Bytes are divided by 255, so 255 becomes 1. For both kinds the first colour goes to colorB,
  // the second to colorA and the third to colorC.
  shader.byteColors = {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 0}}};
  shader.floatColors = {{{0.1f, 0, 0, 1}, {0, 0.2f, 0, 1}, {0, 0, 0.3f, 1}, {9, 9, 9, 9}}};
  for (Pkg3Colors kind : {Pkg3Colors::Byte, Pkg3Colors::Float}) {
    C3DModel model;
    MapOf(model, Pkg3Builder().Shaders(std::vector<std::vector<Pkg3Shader>>{{shader}}, kind));
    const CMaterial& m = *model.materials.Item(0);
    const bool bytes = kind == Pkg3Colors::Byte;
    EXPECT_EQ(m.colorB[0], bytes ? 1.0f : 0.1f);
    EXPECT_EQ(m.colorA[1], bytes ? 1.0f : 0.2f);
    EXPECT_EQ(m.colorC[2], bytes ? 1.0f : 0.3f);
    EXPECT_EQ(m.colorC[3], bytes ? 0.0f : 1.0f);
  }
}

TEST(BuildMaterials, ShortOrOddBlocksStayInsideTheMap) {
  const struct {
    uint32_t header;
    int32_t perVariant;
    int records;
    std::vector<int> map;
  } cases[] = {{0x82, 3, 4, {0, 1, 2}}, {0x81, 3, 2, {0, 1}}, {0x81, 0, 0, {}}, {0x81, -3, 0, {}},
               // 2 x 0x80000001 is 2 as a 32-bit number: two records, no first variant.
               {0x82, INT32_MIN + 1, 2, {}}};
  // In the first case 2 variants of 3 are announced and 4 records present, enough for a map of 3.
  // In the second just 2 of the 3 exist, so the map ends after them. A size of zero or less gives
  // an empty map.
  for (const auto& c : cases) {
    std::vector<Pkg3Shader> records(c.records);
    for (int i = 0; i < c.records; ++i) records[i].name = "S" + std::to_string(i);
    C3DModel model;
    EXPECT_EQ(MapOf(model, Pkg3Builder().ShadersRaw(c.header, c.perVariant, records, Pkg3Colors::Byte)), c.map);
  }
}

TEST(LoadPKGModel, BuildsMeshesWithFacesAcrossStrips) {
  // The last argument is the section's shader place. Here 1 selects "B", while the 7 of the other
  // section lies outside the two shaders and falls back to material 0.
  Pkg3Section section = Pkg3Triangles(1, 0, 1);
  Pkg3Strip second;
  second.vertices.resize(4);
  second.vertices[3].position = {5, 6, 7};
  second.vertices[3].normal = {0, 1, 0};
  second.vertices[3].texCoord = {0.5f, 0.25f};
  // Indices count from the start of their own strip. Three vertices come before this one, so 0, 1,
  // 2 becomes 3, 4, 5 and 3, 2, 1 becomes 6, 5, 4.
  second.indices = {0, 1, 2, 3, 2, 1, 0};  // the seventh is ignored
  section.strips.push_back(second);
  C3DModel model;
  Load(model, Pkg3Builder().Shaders({{"A", "B"}}).Mesh("BODY_H", {section, Pkg3Triangles(1, 0, 7)}));

  ASSERT_EQ(model.meshes.Count(), 1);
  const CMesh& mesh = *model.meshes.Item(0);
  EXPECT_EQ(mesh.vertices.name, "Object:BODY_H vertex");
  ASSERT_EQ(mesh.vertices.Count(), 3 + 4 + 3);
  // Vertex 6 is the second strip's fourth, after the 3 of the first strip.
  const CVertex& v = *mesh.vertices.Item(6);
  EXPECT_EQ(std::vector<float>({v.x, v.y, v.z, v.u, v.v, v.nx, v.ny, v.nz}),
            std::vector<float>({5, 6, 7, 0.5f, 0.25f, 0, 1, 0}));
  const struct {
    std::array<int, 3> vertex;
    int material;
  } faces[] = {{{0, 1, 2}, 1}, {{3, 4, 5}, 1}, {{6, 5, 4}, 1}, {{7, 8, 9}, 0}};
  ASSERT_EQ(mesh.faces.Count(), 4);
  for (int f = 0; f < 4; ++f) {
    const CFace& face = *mesh.faces.Item(f);
    EXPECT_EQ(std::to_array(face.vertex), faces[f].vertex) << f;
    EXPECT_EQ(face.material, faces[f].material) << f;
  }
}

TEST(LoadPKGModel, IndicesAreNotCheckedAndTakenUnsigned) {
  Pkg3Strip strip;
  strip.vertices.resize(3);
  // The strip has vertices 0 to 2, yet 65535 and 3 reach the face as they are; read as a signed
  // 16-bit number, 65535 would be -1. Whoever uses the faces has to check the range.
  strip.indices = {0, 65535, 3};
  C3DModel model;
  Load(model, Pkg3Builder().Shaders({{"A"}}).Mesh("M", {{0, {strip}}}));
  EXPECT_EQ(std::to_array(model.meshes.Item(0)->faces.Item(0)->vertex), (std::array<int, 3>{0, 65535, 3}));
}

TEST(LoadPKGModel, FilterAndLimitChooseTheMeshes) {
  Pkg3Builder pkg;
  pkg.Shaders({{"A"}});
  for (const char* name : {"BODY_M", "BODY_H", "body_h", "WHL0_H", "WHL1_H", "WHL2_H"})
    pkg.Mesh(name, {Pkg3Triangles(1, 0, 0)});
  // This record is no geometry, so it must not become a mesh even when the filter accepts any
  // name.
  pkg.Offset(0, 0, 0);
  const struct {
    std::string filter;
    int maxMeshes;
    Names meshes;
  } cases[] = {
      {"H", 0, {"BODY_H", "WHL0_H", "WHL1_H", "WHL2_H"}},
      {"H", 2, {"BODY_H", "WHL0_H"}},
      {"H", -1, {"BODY_H", "WHL0_H", "WHL1_H", "WHL2_H"}},
      {"", 0, {"BODY_M", "BODY_H", "body_h", "WHL0_H", "WHL1_H", "WHL2_H"}},
      {"WHL1", 5, {"WHL1_H"}},
      {"X", 0, {}},
  };
  // The filter looks for its text anywhere in the name and minds the case, so "WHL1" finds WHL1_H
  // and "H" misses body_h. The limit counts meshes converted, not records passed: with 2, BODY_M
  // and body_h use up nothing. Zero or less means no limit.
  for (const auto& c : cases) {
    C3DModel model;
    Load(model, pkg, c.filter, c.maxMeshes);
    EXPECT_EQ(MeshNames(model), c.meshes) << c.filter << " " << c.maxMeshes;
  }
}

TEST(LoadPKGModel, AddsNothingWithoutShadersOrMagic) {
  const Pkg3Builder noShaders = Pkg3Builder().Mesh("BODY_H", {Pkg3Triangles(1, 0, 0)});
  // This file has both shaders and a mesh, so nothing but the magic keeps it from being converted.
  const Pkg3Builder badMagic = Pkg3Builder(kTwoVariants).Magic("PKG2").Mesh("BODY_H", {Pkg3Triangles(1, 0, 0)});
  for (const Pkg3Builder& pkg : {noShaders, badMagic}) {
    C3DModel model;
    Load(model, pkg);
    EXPECT_EQ(model.meshes.Count(), 0);
    EXPECT_EQ(model.materials.Count(), 0);
  }
}

TEST(LoadPKGModel, AppendsToTheModel) {
  C3DModel model;
  Load(model, Pkg3Builder(kTwoVariants).Mesh("BODY_H", {Pkg3Triangles(1, 0, 2)}));
  // "c" reuses material 2 and "T" becomes 3, so shader place 1 of this file leads to 2. The faces
  // of the first load keep their numbers, because materials are added at the end.
  Load(model, Pkg3Builder().Shaders({{"T", "c"}}).Mesh("TRAILER_H", {Pkg3Triangles(1, 0, 1)}));
  EXPECT_EQ(MeshNames(model), (Names{"BODY_H", "TRAILER_H"}));
  EXPECT_EQ(MaterialNames(model), (Names{"A", "B", "C", "T"}));
  EXPECT_EQ(model.meshes.Item(0)->faces.Item(0)->material, 2);
  EXPECT_EQ(model.meshes.Item(1)->faces.Item(0)->material, 2);  // reused C
}

TEST(LoadPKGModel, CutFileConvertsTheRecordsBeforeTheDamage) {
  const std::string bytes = Pkg3Builder(kTwoVariants)
                                .Mesh("BODY_H", {Pkg3Triangles(2, 0, 0)})
                                .Mesh("WHL0_H", {Pkg3Triangles(2, 0, 0)})
                                .Bytes();
  C3DModel model;
  // The missing last byte belongs to WHL0_H, so that record fails while BODY_H before it is
  // converted.
  TMemoryStream stream = StreamOf(bytes.substr(0, bytes.size() - 1));
  LoadPKGModel(stream, model, "H", 0, true);
  EXPECT_EQ(MeshNames(model), Names{"BODY_H"});
}

}  // namespace
