#pragma once
// Everything extracted for the selected car: its model (with the trailer),
// the matrices of its meshes, its tune files and its paintjob suffixes.

#include "car/CarInfo.h"
#include "model/PKGFile.h"
#include "model/Uni3D.h"
#include "rtl/StringList.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class ARArchive;
struct CameraSetting;
struct MechanicalTuning;

// One loaded ".mtx" file; a copy shares the matrix.
struct MTXData {
  std::shared_ptr<CPKGMTX> mtx;
  std::string fileName;  // the archive path it was read from and is written to
};

class CarDetails {
public:
  CarDetails();
  CarDetails(const CarDetails&) = delete;
  CarDetails& operator=(const CarDetails&) = delete;

  // Empties the model, the matrices and the tune files; the car and the
  // paintjob fields stay.
  void Clear();
  // The suffix of the paintjob index; empty outside the list.
  std::string GetPaintjobSuffix(int index) const;

  // Rebuilds the record for car: geometry, matrices, trailer, tune files of
  // the templates, paintjob suffixes. False (after a message box) when the
  // car's geometry entry yields no data.
  bool ExtractCar(ARArchive& archive, const std::shared_ptr<CarInfo>& car,
                  std::shared_ptr<TStringList> tuneFileTemplates);

  // Places the meshes from firstMesh on by their ".mtx" files; a matrix whose
  // file name holds "hitch" gives the hitch point its position.
  void LoadMatrices(ARArchive& archive, int firstMesh, const std::string& suffix, CVertex& hitch);
  // Moves the meshes of the object name and its matrix: height on y, width on x.
  void MoveObject(const std::string& name, float dHeight, float dWidth);
  // Writes every matrix back to its file in the archive.
  bool SaveOpticalTuning(ARArchive& archive);

  // The index of the row's line in its tune file, its value stored through
  // value; -1 when the file has no such line. A value text that is no
  // number raises the conversion error.
  int FindParameter(const std::shared_ptr<MechanicalTuning>& tuning, float* value);
  // The row's value, or its minimum when the line is missing.
  float GetParameterValue(const std::shared_ptr<MechanicalTuning>& tuning);
  // Rewrites the row's line in memory; nothing when the line is missing.
  void SetParameterValue(const std::shared_ptr<MechanicalTuning>& tuning, float value);
  // Writes every loaded tune file back into the archive.
  bool SaveMechanicalTuning(ARArchive& archive);

  // Replaces the car's camera files by the presets; an empty preset keeps
  // the car's file.
  bool SaveCameraSettings(ARArchive& archive, const std::shared_ptr<CameraSetting>& hoodPreset,
                          const std::shared_ptr<CameraSetting>& nearPreset,
                          const std::shared_ptr<CameraSetting>& farPreset);

  // Deletes the damage textures of every car in the archive.
  bool RemoveDamageTextures(ARArchive& archive);
  // Rewrites the car's damage file with fixed damage values; false when the
  // car has no damage file.
  bool MakeCarUnbreakable(ARArchive& archive);

  std::map<std::string, std::shared_ptr<TStringList>> tuneFiles;  // by template
  C3DModel model;
  std::map<std::string, MTXData> matrices;  // by lower-case object name
  std::shared_ptr<CarInfo> car;
  bool decimalComma;  // the locale's decimal separator is not "."
  bool paintjobSuffixesValid = false;
  std::vector<std::string> paintjobSuffixes;
  int paintjobCount = 0;

private:
  void JoinTrailer(int firstTrailerMesh, const CVertex& carHitch, const CVertex& trailerHitch);
  void HideAuxiliaryMeshes();
  void ReadTuneFiles(ARArchive& archive, const TStringList& tuneFileTemplates);
};
