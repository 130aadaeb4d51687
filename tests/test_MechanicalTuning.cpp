/*
 * Checks the table that CreateMechanicalTuningTable returns, row by row, against values written
 * out here. One test fixes the order of the rows and the properties that follow from a row's
 * position, another compares the fields with a full literal copy, and the last reduces the rows to
 * their distinct file templates. Each test builds a table of its own, so they share no state and
 * can run in any order. Adding, moving or changing a row means changing the expectations here too.
 */
#include "car/MechanicalTuning.h"

#include <gtest/gtest.h>
#include <iterator>
#include <set>

namespace {

TEST(MechanicalTuning, FifteenRowsInControlOrder) {
  const auto table = CreateMechanicalTuningTable();
  const std::vector<std::string> keys = {
      "Mass", "MaxHorsePower", "IdleRPM", "OptRPM", "MaxRPM", "ManualNumGears", "AutoNumGears",
      "DrivetrainType", "Low", "High", "Reverse", "SteeringLimit", "BrakeCoef", "BrakeCoef", "WheelFact"};
  // Fatal on a mismatch, because the loop indexes both lists by the same i.
  ASSERT_EQ(table.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(table[i]->name, keys[i]) << i;
    // Rows 0 to 10, "Mass" to "Reverse", are whole numbers; the steering, brake and wheel rows
    // after them are fractional.
    EXPECT_EQ(table[i]->isInteger, i < 11) << i;
    EXPECT_EQ(table[i]->fileTemplate, i < 14 ? "tune/vehicle/XXX.vehcarsim" : "tune/XXX_dash.asNode") << i;
    // "BrakeCoef" stands at rows 12 and 13 under the same template, so name and file cannot tell
    // them apart; the occurrence, 1 or 2, does.
    EXPECT_EQ(table[i]->occurrence, i == 13 ? 2 : 1) << i;
  }
}

TEST(MechanicalTuning, EveryRowWithAllItsValues) {
  const std::string sim = "tune/vehicle/XXX.vehcarsim";
  const std::string dash = "tune/XXX_dash.asNode";
  struct Case {
    const char* name;
    std::string fileTemplate;
    float minValue, maxValue, step;
    int occurrence;
    bool isInteger;
    const char* description;
  };
  const Case cases[] = {
      {"Mass", sim, 500, 5000, 10, 1, true, "Mass"},
      {"MaxHorsePower", sim, 300, 10000, 10, 1, true, "Horsepower"},
      {"IdleRPM", sim, 500, 20000, 100, 1, true, "Idle RPM"},
      {"OptRPM", sim, 500, 20000, 100, 1, true, "Optimal RPM"},
      {"MaxRPM", sim, 500, 20000, 100, 1, true, "Maximal RPM"},
      {"ManualNumGears", sim, 3, 8, 1, 1, true, "Gears count in manual gearbox mode (R + N + 1 + 2 + 3 + ...)"},
      {"AutoNumGears", sim, 3, 8, 1, 1, true, "Gears count in automatic gearbox mode (R + N + 1 + 2 + 3 + ...)"},
      {"DrivetrainType", sim, 0, 2, 1, 1, true, "0 = rear wheels, 0 = front wheels, 2 = 4x4"},
      {"Low", sim, 10, 600, 5, 1, true, "Adjust velocity of the car (low param)"},
      {"High", sim, 10, 600, 5, 1, true, "Adjust velocity of the car (high param)"},
      {"Reverse", sim, 10, 600, 5, 1, true, "Adjust velocity of the car (reverse param)"},
      {"SteeringLimit", sim, 0.3f, 1, 0.01f, 1, false, "Turning radius"},
      {"BrakeCoef", sim, 0.1f, 5, 0.05f, 1, false, "Power of the front brakes"},
      {"BrakeCoef", sim, -10, 5, 0.05f, 2, false, "Power of the rear brakes (<0 adds NOS effect)"},
      {"WheelFact", dash, 0.2f, 7, 0.05f, 1, false, "Sterringwheel rotation (in dashboard view)"},
  };
  const auto table = CreateMechanicalTuningTable();
  ASSERT_EQ(table.size(), std::size(cases));
  for (size_t i = 0; i < table.size(); ++i) {
    const MechanicalTuning& row = *table[i];
    const Case& c = cases[i];
    EXPECT_EQ(row.name, c.name) << i;
    EXPECT_EQ(row.fileTemplate, c.fileTemplate) << i;
    // Exact comparison works because both sides are floats rounded from the same decimal values.
    EXPECT_EQ(row.minValue, c.minValue) << i;
    EXPECT_EQ(row.maxValue, c.maxValue) << i;
    EXPECT_EQ(row.step, c.step) << i;
    EXPECT_EQ(row.occurrence, c.occurrence) << i;
    EXPECT_EQ(row.isInteger, c.isInteger) << i;
    EXPECT_EQ(row.description, c.description) << i;
  }
  // These are the exact values of 0.3f and 0.01f widened to double. A field held as a double 0.3
  // would differ here.
  EXPECT_EQ(static_cast<double>(table[11]->minValue), 0.300000011920928955078125);
  EXPECT_EQ(static_cast<double>(table[11]->step), 0.00999999977648258209228515625);
}

TEST(MechanicalTuning, DistinctTemplatesInByteOrder) {
  // The set drops the repeats of fifteen rows and sorts by character code: 'X' (0x58) comes before
  // 'v' (0x76), so the dashboard template is first.
  std::set<std::string> templates;
  for (const auto& row : CreateMechanicalTuningTable()) templates.insert(row->fileTemplate);
  EXPECT_EQ(std::vector<std::string>(templates.begin(), templates.end()),
            (std::vector<std::string>{"tune/XXX_dash.asNode", "tune/vehicle/XXX.vehcarsim"}));
}

}  // namespace
