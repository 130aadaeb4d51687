#pragma once
// The core object: the camera presets, the tuning table, the open archive,
// its cars and the selected car's details.

#include "archive/ARArchive.h"
#include "car/CameraSettings.h"
#include "car/CarDetails.h"
#include "car/CarInfo.h"
#include "car/MechanicalTuning.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"

#include <memory>
#include <string>
#include <vector>

class COpenGL;

class GVSystem {
public:
  // Program directory, camera presets from "data/cameras", tuning table.
  void Init();

  // Empties the car data and lists the cars of the archive at name, sorted by
  // description. An empty name only empties; false when the archive cannot
  // be opened, or while another analysis is running.
  bool AnalyzeARFile(const std::string& name);
  std::shared_ptr<TStringList> GetCarNames() const;
  // The car's own colours list; a shared empty list outside the cars.
  std::shared_ptr<TStringList> GetCarPaintjobs(unsigned car) const;

  // The directory remembered in "Garvel.ini", or the program directory.
  std::string LoadLastDirectory() const;
  // Remembers dir in "Garvel.ini"; errors are ignored.
  void SaveLastDirectory(const std::string& dir) const;

  // Extracts the car at index car unless it is the selected one; false for
  // an index outside the cars.
  bool SelectCar(int car);
  // The distinct tune-file templates of the tuning table, in byte order.
  std::shared_ptr<TStringList> GetMechanicalTuningFiles() const;
  // Preset indices outside the presets keep the installed camera file.
  bool SaveCameraSettings(int hood, int nearCamera, int farCamera);
  // Hands a texture stream to the renderer, which empties the slot when no
  // image results (an empty pointer too); true when an image was uploaded.
  bool LoadTexture(COpenGL& renderer, std::shared_ptr<TMemoryStream> stream, int index, int format,
                   int bank);

  // Switches the materials to paintjob's textures and uploads every
  // material's texture into bank 0, slot by material index; the slot of a
  // texture that is not found or does not decode is emptied.
  bool ExtractTextures(unsigned paintjob, COpenGL* renderer);
  // A ZIP image of the archive's texture entries that belong to one of the
  // names; the names are lower-cased in place.
  std::shared_ptr<TMemoryStream> ExtractTextureFiles(std::shared_ptr<TStringList> names);

  // Deletes the last paintjob's textures and drops its name from the car's
  // ".info" entry.
  bool RemoveLastPaintjob();

  std::vector<std::shared_ptr<CameraSetting>> cameraSettings;
  std::vector<std::shared_ptr<MechanicalTuning>> mechanicalTunings;
  std::string appDir;  // ends in "/" once initialised
  std::vector<std::shared_ptr<CarInfo>> cars;
  ARArchive archive;
  CarDetails carDetails;
  int loadedPaintjob = 0;  // whose textures were all uploaded; -1: none
  int currentCar = 0;      // -1: none

private:
  void InsertCar(const std::shared_ptr<CarInfo>& car);
  std::string SettingsFile() const { return appDir + "Garvel.ini"; }

  bool analyzing = false;
};
