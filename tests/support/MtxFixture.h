#pragma once
// Writes ".mtx" matrix files: four rows of x, y, z as little-endian floats.

#include <array>
#include <string>

// rows 0..3 in order; row 3 is the mesh position.
std::string MtxBytes(const std::array<float, 12>& values);
// Rows 0-2 the identity, row 3 the position.
std::string MtxAt(float x, float y, float z);
