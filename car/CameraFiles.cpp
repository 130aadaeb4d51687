// The car's three camera files, replaced by chosen presets.

#include "car/CarDetails.h"

#include "progress/ProcessForm.h"
#include "car/CameraSettings.h"
#include "car/UpdatePackage.h"

#include <utility>

// Packs each preset given as a stream under the car's own path for that view. The archive is
// changed only by the merge at the end, so a failed Add returns while it is still untouched.
bool CarDetails::SaveCameraSettings(ARArchive& archive, const std::shared_ptr<CameraSetting>& hoodPreset,
                                    const std::shared_ptr<CameraSetting>& nearPreset,
                                    const std::shared_ptr<CameraSetting>& farPreset) {
  const auto progress = ShowProgressWindow("Saving camera settings...", 5);
  // For the base name "abc" the near camera goes to "tune/camera/abc_near.camTrackCS".
  const std::string stem = "tune/camera/" + car->baseName;
  const std::pair<const CameraSetting*, std::string> cameras[] = {
      {hoodPreset.get(), stem + ".campovcs"},
      {nearPreset.get(), stem + "_near.camTrackCS"},
      {farPreset.get(), stem + "_far.camTrackCS"},
  };

  UpdatePackage package;
  int step = 2;
  for (const auto& [preset, path] : cameras) {
    // No preset keeps the car's own file.
    if (preset != nullptr && !package.Add(CreateCameraStream(*preset), path)) return false;
    // Skipped cameras count too, so the bar shows 2, 3 and 4 of 5 before the merge.
    progress->SetProgress(step++);
  }
  return package.MergeInto(archive);
}
