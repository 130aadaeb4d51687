#pragma once
// The paintjob suffixes: the ending in which the texture names of one
// material differ from paintjob to paintjob, worked out from the names.

#include "model/Uni3D.h"

#include <string>
#include <vector>

struct PaintjobVariants {
  int count = 0;  // the variant names of the last material walked
  std::vector<std::string> suffixes;  // one per paintjob index; empty when none was found
  bool suffixesValid = true;          // no suffix is empty
};

// Walks the model's materials up to the first with fewer than two variant names.
PaintjobVariants FindPaintjobSuffixes(const C3DModel& model);
