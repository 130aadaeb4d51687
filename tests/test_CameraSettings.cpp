/*
 * Loads camera presets from the text files of a folder, lists their names and turns one into the
 * stream that is saved. Each test fills a temporary folder or builds the presets by hand, then
 * checks names, text and line breaks. A preset is named after its file without the .txt ending.
 */
#include "car/CameraSettings.h"
#include "rtl/Exceptions.h"
#include "support/MemoryStream.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Sorted, so that the comparison does not depend on the order in which the folder lists its files.
std::vector<std::string> SortedNames(const std::vector<std::shared_ptr<CameraSetting>>& settings) {
  std::vector<std::string> names;
  for (const auto& setting : settings) names.push_back(setting->name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CameraSettings, FolderWithOrWithoutSeparatorFindsTheTextFiles) {
  TempDir folder;
  WriteWholeFile(folder.File("Low hood.txt"), "fov 70\r\n");
  WriteWholeFile(folder.File("a.txt"), "x\n");
  WriteWholeFile(folder.File("notes.doc"), "ignored");
  WriteWholeFile(folder.File("old.txt.bak"), "ignored");

  // In byte order, where the capital L comes before the small a.
  const std::vector<std::string> expected = {"Low hood", "a"};
  const std::string withSeparator = folder.Path();
  // The folder's path ends in a separator; dropping the last character gives the other spelling.
  const std::string withoutSeparator = withSeparator.substr(0, withSeparator.size() - 1);
  for (const std::string& path : {withSeparator, withoutSeparator}) {
    const auto settings = LoadCameraSettings(path);
    EXPECT_EQ(SortedNames(settings), expected) << path;
    for (const auto& setting : settings) {
      if (setting->name == "Low hood") {
        EXPECT_EQ(setting->lines->Text(), "fov 70\r\n");
      }
    }
  }
}

TEST(CameraSettings, MissingFolderGivesNoPresets) {
  TempDir folder;
  EXPECT_TRUE(LoadCameraSettings(folder.File("data/cameras")).empty());
}

TEST(CameraSettings, SubFolderNamedTxtRaisesFileOpenError) {
  TempDir folder;
  // A folder with a matching name is taken for a preset file, and failing to open it ends the
  // whole load instead of being passed over.
  std::filesystem::create_directory(folder.File("wide.txt"));
  EXPECT_THROW(LoadCameraSettings(folder.Path()), EFOpenError);
}

TEST(CameraSettings, NamesInVectorOrder) {
  std::vector<std::shared_ptr<CameraSetting>> settings;
  for (const char* name : {"far", "near", "hood"})
    settings.push_back(std::make_shared<CameraSetting>(CameraSetting{name, std::make_shared<TStringList>()}));
  const auto names = GetCameraNames(settings);
  ASSERT_EQ(names->Count(), 3);
  EXPECT_EQ((*names)[0], "far");
  EXPECT_EQ((*names)[1], "near");
  EXPECT_EQ((*names)[2], "hood");
}

TEST(CameraSettings, StreamHasCrLfAfterEveryLineAndStaysAtItsEnd) {
  struct Case {
    const char* file;
    const char* stream;
  };
  // LF, CR LF and a lone CR all count as line breaks and come out as CR LF. A last line without a
  // break gets one, while an empty file gives an empty stream, not a blank line.
  const Case cases[] = {
      {"a 1\nb 2\n", "a 1\r\nb 2\r\n"},
      {"a 1\r\nb 2", "a 1\r\nb 2\r\n"},
      {"a\rb", "a\r\nb\r\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    TempDir folder;
    WriteWholeFile(folder.File("cam.txt"), c.file);
    const auto settings = LoadCameraSettings(folder.Path());
    ASSERT_EQ(settings.size(), 1u);
    const auto stream = CreateCameraStream(*settings[0]);
    EXPECT_EQ(BytesOf(*stream), c.stream);
    // A caller that reads from the current position has to seek back to the start first.
    EXPECT_EQ(stream->Position(), stream->Size());
  }
}

}  // namespace
