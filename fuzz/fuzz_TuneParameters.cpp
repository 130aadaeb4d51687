// Tune files of any content: every parameter of the tuning table read and
// written back.

#include "car/CarDetails.h"
#include "car/MechanicalTuning.h"
#include "rtl/Exceptions.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto table = CreateMechanicalTuningTable();
  CarDetails details;
  auto lines = std::make_shared<TStringList>();
  lines->SetText(std::string(reinterpret_cast<const char*>(data), size));
  for (const auto& row : table) details.tuneFiles[row->fileTemplate] = lines;
  for (const auto& row : table) {
    try {
      details.SetParameterValue(row, details.GetParameterValue(row) * 3);
    } catch (const EConvertError&) {
      // a value text that is no number
    }
  }
  return 0;
}
