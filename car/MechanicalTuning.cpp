/*
 * Supplies the fixed table of tunable parameters and turns a row's file template into the path for
 * one car. A row finds its line by template, key and occurrence together. Loaded tune files are
 * kept by template text, so rows with the same template work on the same lines in memory.
 */
#include "car/MechanicalTuning.h"

#include "rtl/Text.h"

// Inside the parentheses each name means the parameter, outside them the member. The limits are
// stored unchecked.
MechanicalTuning::MechanicalTuning(const std::string& name, const std::string& fileTemplate,
                                   float minValue, float maxValue, float step, int occurrence,
                                   bool isInteger, const std::string& description)
    : name(name),
      fileTemplate(fileTemplate),
      minValue(minValue),
      maxValue(maxValue),
      step(step),
      occurrence(occurrence),
      isInteger(isInteger),
      description(description) {}

std::vector<std::shared_ptr<MechanicalTuning>> CreateMechanicalTuningTable() {
  const std::string carSim = "tune/vehicle/XXX.vehcarsim";
  const std::string dash = "tune/XXX_dash.asNode";
  // The two "BrakeCoef" rows differ by occurrence: 1 takes the first line with that key in the
  // file, 2 the second. Whole-number rows are truncated when written, so 4.9 gears become 4.
  const MechanicalTuning rows[] = {
      {"Mass", carSim, 500, 5000, 10, 1, true, "Mass"},
      {"MaxHorsePower", carSim, 300, 10000, 10, 1, true, "Horsepower"},
      {"IdleRPM", carSim, 500, 20000, 100, 1, true, "Idle RPM"},
      {"OptRPM", carSim, 500, 20000, 100, 1, true, "Optimal RPM"},
      {"MaxRPM", carSim, 500, 20000, 100, 1, true, "Maximal RPM"},
      {"ManualNumGears", carSim, 3, 8, 1, 1, true,
       "Gears count in manual gearbox mode (R + N + 1 + 2 + 3 + ...)"},
      {"AutoNumGears", carSim, 3, 8, 1, 1, true,
       "Gears count in automatic gearbox mode (R + N + 1 + 2 + 3 + ...)"},
      {"DrivetrainType", carSim, 0, 2, 1, 1, true, "0 = rear wheels, 0 = front wheels, 2 = 4x4"},
      {"Low", carSim, 10, 600, 5, 1, true, "Adjust velocity of the car (low param)"},
      {"High", carSim, 10, 600, 5, 1, true, "Adjust velocity of the car (high param)"},
      {"Reverse", carSim, 10, 600, 5, 1, true, "Adjust velocity of the car (reverse param)"},
      {"SteeringLimit", carSim, 0.3f, 1, 0.01f, 1, false, "Turning radius"},
      {"BrakeCoef", carSim, 0.1f, 5, 0.05f, 1, false, "Power of the front brakes"},
      {"BrakeCoef", carSim, -10, 5, 0.05f, 2, false, "Power of the rear brakes (<0 adds NOS effect)"},
      {"WheelFact", dash, 0.2f, 7, 0.05f, 1, false, "Sterringwheel rotation (in dashboard view)"},
  };
  std::vector<std::shared_ptr<MechanicalTuning>> table;
  // Each record is a copy on the heap, as the local array ends with the call.
  for (const MechanicalTuning& row : rows) table.push_back(std::make_shared<MechanicalTuning>(row));
  return table;
}

std::string TuneFilePath(const std::string& fileTemplate, const std::string& baseName) {
  // The car "abc" turns "tune/XXX_dash.asNode" into "tune/abc_dash.asNode".
  return StringReplace(fileTemplate, "XXX", baseName, rfIgnoreCase);
}
