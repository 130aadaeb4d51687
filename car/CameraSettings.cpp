/*
 * Reads the text files of a folder into presets held in memory, lists their names for a choice and
 * turns a chosen preset back into a stream. The names are added in the order of the presets, so a
 * position in one list serves for the other.
 */
#include "car/CameraSettings.h"

#include "rtl/Files.h"

std::vector<std::shared_ptr<CameraSetting>> LoadCameraSettings(const std::string& folder) {
  const std::string path = IncludeTrailingPathDelimiter(folder);
  std::vector<std::shared_ptr<CameraSetting>> settings;
  TSearchRec found;
  // With no matching file the loop body never runs and the result is empty.
  for (int status = FindFirst(path + "*.txt", faAnyFile, found); status == 0; status = FindNext(found)) {
    auto setting = std::make_shared<CameraSetting>();
    // Cuts the four characters of ".txt", so "Hood.txt" becomes "Hood".
    setting->name = found.Name.substr(0, found.Name.size() - 4);
    setting->lines = std::make_shared<TStringList>();
    setting->lines->LoadFromFile(path + found.Name);
    settings.push_back(setting);
  }
  FindClose(found);
  return settings;
}

std::shared_ptr<TStringList> GetCameraNames(const std::vector<std::shared_ptr<CameraSetting>>& settings) {
  auto names = std::make_shared<TStringList>();
  for (const auto& setting : settings) names->Add(setting->name);
  return names;
}

std::shared_ptr<TMemoryStream> CreateCameraStream(const CameraSetting& setting) {
  auto stream = std::make_shared<TMemoryStream>();
  setting.lines->SaveToStream(*stream);
  return stream;
}
