/*
 * Puts the presets chosen for a car's hood, near and far cameras into its archive and checks what
 * reaches the disk. The tests start from a car with two camera files and one texture, call
 * SaveCameraSettings and compare the archive, or the recorded progress steps, with what is
 * expected. A null preset means that the camera is left alone.
 */
#include "car/CameraSettings.h"
#include "support/DialogRecorder.h"
#include "support/ProgressRecorder.h"
#include "support/SelectedCar.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

const char* const kCaption = "Saving camera settings...";
const char* const kHoodFile = "tune/camera/coupe.campovcs";
const char* const kNearFile = "tune/camera/coupe_near.camtrackcs";
const char* const kFarFile = "tune/camera/coupe_far.camtrackcs";

std::shared_ptr<CameraSetting> Preset(const std::string& name, const std::string& text) {
  auto lines = std::make_shared<TStringList>();
  lines->SetText(text);
  return std::make_shared<CameraSetting>(CameraSetting{name, lines});
}

// A car with its hood and near cameras but no far camera.
SelectedCar CarWithTwoCameras() {
  return SelectedCar({{kHoodFile, "hood 1\r\n"}, {kNearFile, "near 1\r\n"},
                      {"texture/coupe_body.tga", std::string(300, 'x')}});
}

class CameraFiles : public ::testing::Test {
protected:
  DialogRecorder boxes;
};

TEST_F(CameraFiles, OnlyTheChosenFilesChange) {
  // This text has a bare line feed and no break after its last line; the saved file must still end
  // both lines with CR LF.
  const auto low = Preset("Low", "fov 70\nheight 0.5");
  const auto wide = Preset("Wide", "fov 90\r\n");
  struct Case {
    std::shared_ptr<CameraSetting> hood, nearCamera, farCamera;
    std::vector<FixtureEntry> written;  // the camera files that change, with their new text
  };
  // The car starts without a far camera file, so the second and third cases also show that a
  // preset adds the file where there was none.
  const Case cases[] = {
      {nullptr, low, nullptr, {{kNearFile, "fov 70\r\nheight 0.5\r\n"}}},
      {wide, nullptr, wide, {{kFarFile, "fov 90\r\n"}, {kHoodFile, "fov 90\r\n"}}},
      {low, wide, low, {{kFarFile, "fov 70\r\nheight 0.5\r\n"}, {kNearFile, "fov 90\r\n"},
                        {kHoodFile, "fov 70\r\nheight 0.5\r\n"}}},
  };
  for (const Case& c : cases) {
    SelectedCar car = CarWithTwoCameras();
    const auto before = ReadCompressedEntries(car.Path());

    ASSERT_TRUE(car.details.SaveCameraSettings(car.archive, c.hood, c.nearCamera, c.farCamera));

    std::vector<std::string> writtenNames;
    for (const FixtureEntry& file : c.written) {
      EXPECT_EQ(ReadArchiveEntries(car.Path()).at(file.name), file.data) << file.name;
      writtenNames.push_back(file.name);
    }
    // The cases list far, near, hood, but the changed names are expected in byte order:
    // coupe.campovcs comes first, because '.' sorts before '_'.
    std::sort(writtenNames.begin(), writtenNames.end());
    EXPECT_EQ(ChangedEntries(before, ReadCompressedEntries(car.Path())), writtenNames);
    EXPECT_TRUE(UnzipTestPasses(car.Path()));
  }
}

TEST_F(CameraFiles, NoPresetKeepsTheArchiveAsItIs) {
  SelectedCar car = CarWithTwoCameras();
  const std::string before = car.Bytes();

  EXPECT_TRUE(car.details.SaveCameraSettings(car.archive, nullptr, nullptr, nullptr));

  // The whole file is compared, so a rewrite that kept the entries but changed any other byte
  // would show too.
  EXPECT_EQ(car.Bytes(), before);
  EXPECT_FALSE(car.TemporaryFileLeft());
}

TEST_F(CameraFiles, StepsAlsoForSkippedPresets) {
  for (const bool anyPreset : {false, true}) {
    SelectedCar car = CarWithTwoCameras();
    ProgressRecorder steps;
    car.details.SaveCameraSettings(car.archive, nullptr, anyPreset ? Preset("Low", "fov 70") : nullptr, nullptr);
    // Both runs expect the same four steps, since a null preset skips the file but not its step.
    // The last one shown is 4 of 5.
    const std::vector<ProgressStep> expected = {{kCaption, 5, 1}, {kCaption, 5, 2}, {kCaption, 5, 3}, {kCaption, 5, 4}};
    EXPECT_EQ(steps.Steps(), expected);
    EXPECT_EQ(GaugeWindowsLeft(), 0);
  }
}

TEST_F(CameraFiles, FailedSaveLeavesTheArchive) {
  for (const auto makeSaveFail : {&SelectedCar::BlockRewrite, &SelectedCar::GiveUnpackableName}) {
    SelectedCar car = CarWithTwoCameras();
    const std::string before = car.Bytes();
    (car.*makeSaveFail)();

    const auto low = Preset("Low", "fov 70");
    // The failure is set up after the bytes were noted, so neither the setup nor the failed save
    // may alter the archive.
    EXPECT_TRUE(SaveFails([&] { return car.details.SaveCameraSettings(car.archive, low, low, nullptr); }));
    EXPECT_EQ(car.Bytes(), before);
    EXPECT_EQ(GaugeWindowsLeft(), 0);
  }
}

}  // namespace
