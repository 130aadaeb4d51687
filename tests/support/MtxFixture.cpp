/*
 * Packs twelve floats in array order into 48 bytes, without a header or count.
 */
#include "support/MtxFixture.h"

#include "support/LittleEndian.h"

std::string MtxBytes(const std::array<float, 12>& values) {
  LittleEndian out;
  for (float value : values) out.F32(value);
  return out.Text();
}

std::string MtxAt(float x, float y, float z) { return MtxBytes({1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z}); }
