#pragma once
// Converts a PKG3 stream into materials and meshes appended to a model.

#include "model/PKGFile.h"
#include "model/Uni3D.h"
#include "rtl/Streams.h"

#include <string>
#include <vector>

// Reads the stream from its position. Only geometry records whose name holds
// meshFilter become meshes (empty: all), at most maxMeshes of them (0 or
// less: no limit). keepVariantTextures fills the variant texture names of
// the materials this call creates. Materials whose texture name matches a
// shader of the first variant are reused.
void LoadPKGModel(TStream& stream, C3DModel& model, const std::string& meshFilter, int maxMeshes,
                  bool keepVariantTextures);

// The material map: for each shader of the first variant of every shaders
// block, in file order, the index of its material in the model.
std::vector<int> BuildMaterials(const CPKG& pkg, C3DModel& model, bool keepVariantTextures);

// One mesh per selected geometry record; faces take their material through
// the map (material 0 for a shader index outside it).
void BuildMeshes(const CPKG& pkg, C3DModel& model, const std::vector<int>& materialMap,
                 const std::string& meshFilter, int maxMeshes);
