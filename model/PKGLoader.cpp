/*
 * Turns the parsed records of a PKG3 stream into model objects in two passes. BuildMaterials walks
 * the shader blocks and returns a map from shader index to material index; BuildMeshes then walks
 * the geometry blocks and resolves the shader of each section through that map. Because the
 * materials are finished first, a geometry record may stand before the shaders in the file. New
 * objects are built under a unique_ptr and released into the lists of the model or mesh once they
 * are filled.
 */
#include "model/PKGLoader.h"

#include "rtl/Text.h"

namespace {

// Colour 1 of a shader is the material's colour B, colour 2 its colour A,
// colour 3 its colour C.
void SetColors(CMaterial& material, const CPKGShader& shader) {
  float* const targets[3] = {material.colorB, material.colorA, material.colorC};
  // A float shader carries four colours, a byte shader three; the fourth float colour is not
  // carried over.
  for (int i = 0; i < 3; ++i) {
    if (shader.kind == pkgFloatColors)
      CopyColor(targets[i], static_cast<const CFloatPKGShader&>(shader).colors[i]);
    else
      ColorFromBytes(targets[i], static_cast<const CIntPKGShader&>(shader).colors[i]);
  }
}

int CreateMaterial(C3DModel& model, const CPKGShader& shader) {
  auto material = std::make_unique<CMaterial>();
  material->name = shader.name.ToString();
  material->textureName = material->name;
  SetColors(*material, shader);
  return model.materials.Add(material.release());
}

void AddVertices(CMesh& mesh, const CPKGStrip& strip) {
  for (int i = 0; i < strip.vertices.Count(); ++i) {
    const CPKGVertex& source = *strip.vertices.Item(i);
    auto vertex = std::make_unique<CVertex>();
    vertex->SetPosition(source.position);
    vertex->SetTexCoord(source.texCoord);
    vertex->nx = source.normal[0];
    vertex->ny = source.normal[1];
    vertex->nz = source.normal[2];
    mesh.vertices.Add(vertex.release());
  }
}

// The strip's indices as a list of triangles; one or two left over are ignored.
void AddFaces(CMesh& mesh, const CPKGStrip& strip, int base, int material) {
  // Stops when fewer than three indices remain: seven indices give the faces starting at 0 and 3,
  // and the last index is dropped.
  for (int f = 0; f + 2 < strip.indices.Count(); f += 3) {
    auto face = std::make_unique<CFace>();
    for (int c = 0; c < 3; ++c) face->vertex[c] = strip.indices.Item(f + c)->index + base;
    face->material = material;
    mesh.faces.Add(face.release());
  }
}

std::unique_ptr<CMesh> BuildMesh(const std::string& name, const CPKGFileData_HKLVL& geometry,
                                 const std::vector<int>& materialMap) {
  auto mesh = std::make_unique<CMesh>(name);
  // Counts the vertices of the strips added so far, across sections as well, because the mesh
  // keeps them all in one list while strip indices start again at 0. After a first strip of 4
  // vertices, index 2 of the second strip becomes 6.
  int base = 0;
  for (int s = 0; s < geometry.sections.Count(); ++s) {
    const CPKGSection& section = *geometry.sections.Item(s);
    const int shader = section.shaderIndex;
    const int material = shader >= 0 && shader < static_cast<int>(materialMap.size()) ? materialMap[shader] : 0;
    for (int i = 0; i < section.strips.Count(); ++i) {
      const CPKGStrip& strip = *section.strips.Item(i);
      AddVertices(*mesh, strip);
      AddFaces(*mesh, strip, base, material);
      // Must follow AddFaces, which needs the position of this strip's own first vertex.
      base += strip.vertices.Count();
    }
  }
  return mesh;
}

}  // namespace

std::vector<int> BuildMaterials(const CPKG& pkg, C3DModel& model, bool keepVariantTextures) {
  // Taken once, before a material is created, so shaders are matched only against what the model
  // held on entry. Two new shaders of the same name in the file each get their own material.
  const std::unique_ptr<TStringList> names = model.GetTextureNames();
  const int materialsBefore = model.materials.Count();
  std::vector<int> map;
  for (int f = 0; f < pkg.files.Count(); ++f) {
    const CPKGFile& file = *pkg.files.Item(f);
    if (file.block->type != pkgShaders) continue;
    const auto& block = static_cast<const CPKGFileData_Shaders&>(*file.block);
    const int perVariant = block.shadersPerVariant;
    const int count = block.shaders.Count();
    // The second condition matters for a block cut short, which may hold fewer records than one
    // variant needs.
    for (int s = 0; s < perVariant && s < count; ++s) {
      const CPKGShader& shader = *block.shaders.Item(s);
      // The position in the name list is used directly as a material index, so the list must run
      // parallel to the model's materials.
      const int existing = names->IndexOf(AnsiLowerCase(shader.name.ToString()));
      map.push_back(existing >= 0 ? existing : CreateMaterial(model, shader));
    }
    if (!keepVariantTextures || perVariant <= 0) continue;
    // Every record maps to a first-variant entry already in the map.
    for (int t = 0; t < count; ++t) {
      const int m = map[t % perVariant];
      // Materials that were in the model before this call keep their variant lists unchanged. A
      // new one receives its first-variant name too, since t starts at 0.
      if (m >= materialsBefore)
        model.materials.Item(m)->variantTextures.Add(new std::string(block.shaders.Item(t)->name.ToString()));
    }
  }
  return map;
}

void BuildMeshes(const CPKG& pkg, C3DModel& model, const std::vector<int>& materialMap,
                 const std::string& meshFilter, int maxMeshes) {
  int added = 0;
  for (int f = 0; f < pkg.files.Count(); ++f) {
    const CPKGFile& file = *pkg.files.Item(f);
    if (file.block->type != pkgGeometry) continue;
    const std::string name = file.name.ToString();
    if (!meshFilter.empty() && name.find(meshFilter) == std::string::npos) continue;
    // Tested after the filter, so records that were passed over do not count towards the limit.
    if (maxMeshes > 0 && added == maxMeshes) break;
    model.meshes.Add(BuildMesh(name, static_cast<const CPKGFileData_HKLVL&>(*file.block), materialMap).release());
    ++added;
  }
}

void LoadPKGModel(TStream& stream, C3DModel& model, const std::string& meshFilter, int maxMeshes,
                  bool keepVariantTextures) {
  CPKG pkg;
  pkg.Read(stream);  // a failed read leaves the tree empty
  const std::vector<int> materialMap = BuildMaterials(pkg, model, keepVariantTextures);
  // Without shader records no meshes are built, even if the model already holds materials.
  if (!materialMap.empty()) BuildMeshes(pkg, model, materialMap, meshFilter, maxMeshes);
}
