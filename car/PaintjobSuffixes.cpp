#include "car/PaintjobSuffixes.h"

#include <map>

namespace {

// Candidate counts of one paintjob index, in byte order.
using Tally = std::map<std::string, int>;

// What s has beyond its common prefix with t, starting with the prefix's
// last character when that is "_"; empty when t begins with s.
std::string SuffixCandidate(const std::string& s, const std::string& t) {
  size_t p = 0;
  while (p < s.size() && p < t.size() && s[p] == t[p]) ++p;
  if (p == s.size()) return std::string();
  if (p > 0 && s[p - 1] == '_') --p;
  return s.substr(p);
}

// The candidate with the highest count; the first in byte order among equals.
std::string MostFrequent(const Tally& tally) {
  std::string best;
  int bestCount = 0;
  for (const auto& [candidate, count] : tally) {
    if (count > bestCount) {
      best = candidate;
      bestCount = count;
    }
  }
  return best;
}

}  // namespace

PaintjobVariants FindPaintjobSuffixes(const C3DModel& model) {
  PaintjobVariants variants;
  std::map<int, Tally> tallies;
  for (int m = 0; m < model.materials.Count(); ++m) {
    const CList<std::string>& names = model.materials.Item(m)->variantTextures;
    if (names.Count() < 2) break;
    variants.count = names.Count();
    for (int j = 0; j < names.Count(); ++j) {
      for (int k = 0; k < names.Count(); ++k) {
        if (k == j) continue;
        const std::string candidate = SuffixCandidate(*names.Item(j), *names.Item(k));
        if (!candidate.empty()) ++tallies[j][candidate];
      }
    }
  }

  for (int i = 0; i < variants.count; ++i) {
    const std::string suffix = MostFrequent(tallies[i]);
    if (suffix.empty()) variants.suffixesValid = false;
    variants.suffixes.push_back(suffix);
  }
  return variants;
}
