#include "car/MechanicalTuning.h"

#include <gtest/gtest.h>
#include <set>

namespace {

TEST(MechanicalTuning, FifteenRowsInControlOrder) {
  const auto table = CreateMechanicalTuningTable();
  const std::vector<std::string> keys = {
      "Mass", "MaxHorsePower", "IdleRPM", "OptRPM", "MaxRPM", "ManualNumGears", "AutoNumGears",
      "DrivetrainType", "Low", "High", "Reverse", "SteeringLimit", "BrakeCoef", "BrakeCoef", "WheelFact"};
  ASSERT_EQ(table.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(table[i]->name, keys[i]) << i;
    EXPECT_EQ(table[i]->isInteger, i < 11) << i;
    EXPECT_EQ(table[i]->fileTemplate, i < 14 ? "tune/vehicle/XXX.vehcarsim" : "tune/XXX_dash.asNode") << i;
    EXPECT_EQ(table[i]->occurrence, i == 13 ? 2 : 1) << i;
  }
}

TEST(MechanicalTuning, RowValuesAndCaptions) {
  const auto table = CreateMechanicalTuningTable();
  struct Case {
    size_t row;
    float minValue, maxValue, step;
    const char* description;
  };
  const Case cases[] = {
      {0, 500, 5000, 10, "Mass"},
      {5, 3, 8, 1, "Gears count in manual gearbox mode (R + N + 1 + 2 + 3 + ...)"},
      {7, 0, 2, 1, "0 = rear wheels, 0 = front wheels, 2 = 4x4"},
      {11, 0.3f, 1, 0.01f, "Turning radius"},
      {12, 0.1f, 5, 0.05f, "Power of the front brakes"},
      {13, -10, 5, 0.05f, "Power of the rear brakes (<0 adds NOS effect)"},
      {14, 0.2f, 7, 0.05f, "Sterringwheel rotation (in dashboard view)"},
  };
  for (const Case& c : cases) {
    const MechanicalTuning& row = *table[c.row];
    EXPECT_EQ(row.minValue, c.minValue) << c.row;
    EXPECT_EQ(row.maxValue, c.maxValue) << c.row;
    EXPECT_EQ(row.step, c.step) << c.row;
    EXPECT_EQ(row.description, c.description) << c.row;
  }
  EXPECT_EQ(static_cast<double>(table[11]->minValue), 0.300000011920928955078125);
}

TEST(MechanicalTuning, DistinctTemplatesInByteOrder) {
  std::set<std::string> templates;
  for (const auto& row : CreateMechanicalTuningTable()) templates.insert(row->fileTemplate);
  EXPECT_EQ(std::vector<std::string>(templates.begin(), templates.end()),
            (std::vector<std::string>{"tune/XXX_dash.asNode", "tune/vehicle/XXX.vehcarsim"}));
}

}  // namespace
