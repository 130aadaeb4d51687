// Parameters of the car's tune files. A parameter line is a key, a blank
// and the value text (TABs count as blanks); a line is written back as TAB,
// key, TAB, value, always with "." as the decimal separator.

#include "car/CarDetails.h"

#include "progress/ProcessForm.h"
#include "car/MechanicalTuning.h"
#include "car/UpdatePackage.h"
#include "rtl/Text.h"

#include <algorithm>

namespace {

// Splits a tune-file line into its key and value text; false for a line
// without a blank between them.
bool SplitParameterLine(const std::string& line, std::string& key, std::string& valueText) {
  std::string text = Trim(line);
  std::replace(text.begin(), text.end(), '\t', ' ');
  const size_t blank = text.find(' ');
  if (blank == std::string::npos) return false;
  key = text.substr(0, blank);
  valueText = text.substr(blank + 1);
  return true;
}

// The value truncated toward zero as a whole number.
std::string WholeNumberText(float value) {
  if (const auto integer = TruncToInt64(value)) return IntToStr(*integer);
  return FloatToStr(value);  // beyond a 64-bit integer (so whole already), or not a number
}

std::string ValueText(const MechanicalTuning& tuning, float value) {
  return tuning.isInteger ? WholeNumberText(value) : FloatToStr(value);
}

}  // namespace

int CarDetails::FindParameter(const std::shared_ptr<MechanicalTuning>& tuning, float* value) {
  const std::string name = AnsiLowerCase(tuning->name);
  const auto file = tuneFiles.find(tuning->fileTemplate);
  if (file == tuneFiles.end()) return -1;
  const TStringList& lines = *file->second;

  int occurrence = 0;
  for (int i = 0; i < lines.Count(); ++i) {
    std::string key, valueText;
    if (!SplitParameterLine(lines[i], key, valueText) || AnsiLowerCase(key) != name) continue;
    if (++occurrence != tuning->occurrence) continue;
    if (decimalComma) valueText = StringReplace(valueText, ".", ",", rfReplaceAll);
    *value = static_cast<float>(StrToFloat(valueText));
    return i;
  }
  return -1;
}

float CarDetails::GetParameterValue(const std::shared_ptr<MechanicalTuning>& tuning) {
  float value = tuning->minValue;
  FindParameter(tuning, &value);
  return value;
}

void CarDetails::SetParameterValue(const std::shared_ptr<MechanicalTuning>& tuning, float value) {
  float found = 0;
  const int index = FindParameter(tuning, &found);
  if (index < 0) return;
  std::string text = ValueText(*tuning, value);
  if (decimalComma) text = StringReplace(text, ",", ".", rfReplaceAll);
  (*tuneFiles.at(tuning->fileTemplate))[index] = "\t" + tuning->name + "\t" + text;
}

bool CarDetails::SaveMechanicalTuning(ARArchive& archive) {
  const auto progress = ShowProgressWindow("Saving mechanical tuning settings...", 3);
  UpdatePackage package;
  for (const auto& [fileTemplate, lines] : tuneFiles) {
    const std::string path = TuneFilePath(fileTemplate, car->baseName);
    if (!package.Add(*lines, path)) return false;
  }
  progress->SetProgress(2);
  return package.MergeInto(archive);
}
