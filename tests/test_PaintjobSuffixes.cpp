/*
 * Builds small models from a table of variant names, runs FindPaintjobSuffixes on each and
 * compares the count, the suffixes and the validity flag with the row's. The rows cover materials
 * that agree, names that leave an empty suffix, tallies shared between materials, and a first
 * material with too few names to compare.
 */
#include "car/PaintjobSuffixes.h"

#include <gtest/gtest.h>

namespace {

using Materials = std::vector<std::vector<std::string>>;  // the variant names of each material

// An empty inner list still adds a material, so the model's order matches the table's; the row
// whose first material has no names depends on that.
void AddMaterials(C3DModel& model, const Materials& materials) {
  for (const auto& names : materials) {
    auto* material = new CMaterial;
    for (const std::string& name : names) material->variantTextures.Add(new std::string(name));
    model.materials.Add(material);
  }
}

TEST(PaintjobSuffixes, FromTheVariantNamesOfTheMaterials) {
  struct Case {
    const char* name;
    Materials materials;
    int count;
    std::vector<std::string> suffixes;
    // False in the rows where a suffix comes out empty: "coupe_body" begins "coupe_body_2", so
    // nothing is left of it. Having no suffixes at all still counts as valid.
    bool valid;
  };
  const Case cases[] = {
      {"worked example",
       {{"coupe_body_red", "coupe_body_blue", "coupe_body_black"},
        {"coupe_trim_red", "coupe_trim_blue", "coupe_trim_black"},
        {"coupe_glass"},
        {"coupe_rim_red", "coupe_rim_blue", "coupe_rim_black"}},
       3, {"_red", "_blue", "_black"}, true},
      {"a name that begins the others", {{"coupe_body", "coupe_body_2", "coupe_body_3"}}, 3, {"", "_2", "_3"}, false},
      {"two names", {{"coupe_a", "coupe_b"}}, 2, {"_a", "_b"}, true},
      {"equal names", {{"same", "same", "same_2"}}, 3, {"", "", "_2"}, false},
      {"first letters differ in case", {{"Coupe_red", "coupe_blue"}}, 2, {"Coupe_red", "coupe_blue"}, true},
      // Index 0: _red once from the first material, ed twice with the second.
      {"tallies of materials add up", {{"car_red", "car_rose", "car_blue"}, {"xed", "xzz"}}, 2, {"ed", "_rose"}, true},
      {"a single name ends the walk", {{"a_1", "a_2"}, {"glass"}, {"b_x", "b_y", "b_z"}}, 2, {"_1", "_2"}, true},
      {"first material with one name", {{"glass"}, {"b_x", "b_y"}}, 0, {}, true},
      {"first material without names", {{}, {"b_x", "b_y"}}, 0, {}, true},
      {"no materials", {}, 0, {}, true},
      // Index 0 ties between x\xE9 and \xE9; "x" sorts before the byte 0xE9.
      {"bytes compare unsigned", {{"x\xE9", "xy", "y"}}, 3, {"x\xE9", "xy", "y"}, true},
  };
  for (const Case& c : cases) {
    // A fresh model per row keeps one row's materials out of the next.
    C3DModel model;
    AddMaterials(model, c.materials);
    const PaintjobVariants found = FindPaintjobSuffixes(model);
    EXPECT_EQ(found.count, c.count) << c.name;
    EXPECT_EQ(found.suffixes, c.suffixes) << c.name;
    EXPECT_EQ(found.suffixesValid, c.valid) << c.name;
  }
}

}  // namespace
