/*
 * Builds the contents of a car's info and geometry entries in memory.
 */
#include "support/CarEntries.h"

#include "support/Pkg3Fixture.h"

std::string InfoFile(const std::string& description) { return "description=" + description + "\r\n"; }

std::string InfoFile(const std::string& description, const std::vector<std::string>& colors) {
  std::string joined;
  for (size_t i = 0; i < colors.size(); ++i) joined += (i == 0 ? "" : "|") + colors[i];
  // An empty list still writes the "Colors=" line, with nothing after it.
  return InfoFile(description) + "Colors=" + joined + "\r\n";
}

std::string PaintedGeometry(const std::vector<std::string>& paintjobTextures) {
  std::vector<std::vector<std::string>> variants;
  // One variant per paintjob, each with a single texture, in the order given.
  for (const std::string& texture : paintjobTextures) variants.push_back({texture});
  return Pkg3Builder().Shaders(variants).Mesh("BODY_H", {Pkg3Triangles(1, 0.0f, 0)}).Bytes();
}
