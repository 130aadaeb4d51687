#pragma once
// The mechanical tuning table: one record per tunable parameter of a car's
// tune files.

#include <memory>
#include <string>
#include <vector>

struct MechanicalTuning {
  MechanicalTuning(const std::string& name, const std::string& fileTemplate, float minValue,
                   float maxValue, float step, int occurrence, bool isInteger,
                   const std::string& description);

  std::string name;          // the key of the parameter's line
  std::string fileTemplate;  // the tune file's archive path, "XXX" for the base name
  float minValue;            // also the value when the line is missing
  float maxValue;
  float step;
  int occurrence;  // which line with the key, counted from 1
  bool isInteger;
  std::string description;  // the caption of the parameter's control
};

// The 15 parameters, in the order of their controls.
std::vector<std::shared_ptr<MechanicalTuning>> CreateMechanicalTuningTable();

// The archive path of a car's tune file: the template with its "XXX" (in any
// case) replaced by the car's base name.
std::string TuneFilePath(const std::string& fileTemplate, const std::string& baseName);
