#pragma once
// The main window over archives that a test writes into a folder of its own:
//
//   TEST_F(MainWindow, ...) {
//     Start();
//     Choose(Car("cara", "Car A", {"red"}));  // lists the car and selects it
//   }
//
// The form finds its settings file and camera presets beside the test
// program, so every test program of the window has a folder of its own.
// Header only: the tests link the window library, the fixture library does not.

#include "app/GVMainWindow.h"
#include "rtl/Files.h"
#include "support/ArchiveFixture.h"
#include "support/CarEntries.h"
#include "support/DialogRecorder.h"
#include "support/SeparatorScope.h"
#include "support/TempDir.h"
#include "vcl/Application.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using Entries = std::vector<FixtureEntry>;

inline std::string ProgramDir() { return ExtractFilePath(ExecutablePath()); }

inline std::vector<std::string> Captions(const TListView& list) {
  std::vector<std::string> captions;
  for (int i = 0; i < list.ItemCount(); ++i) captions.push_back(list.Item(i)->Caption);
  return captions;
}

inline std::vector<std::string> Items(const TComboBox& comboBox) {
  std::vector<std::string> items;
  for (int i = 0; i < comboBox.ItemCount(); ++i) items.push_back(comboBox.Item(i));
  return items;
}

// Picks an item of the combo box as the user does.
inline void Pick(TComboBox& comboBox, int index) {
  comboBox.SetItemIndex(index);
  emit comboBox.activated(index);
}

// A car with a paintjob per colour; the textures name the colours, so their
// suffixes are found.
inline Entries Car(const std::string& base, const std::string& description, const std::vector<std::string>& colors) {
  std::vector<std::string> textures;
  for (const std::string& color : colors) textures.push_back(base + "_" + color);
  if (textures.empty()) textures.push_back(base + "_plain");
  return {{"tune/" + base + ".info", colors.empty() ? InfoFile(description) : InfoFile(description, colors)},
          {"geometry/" + base + ".pkg", PaintedGeometry(textures)}};
}

inline Entries Joined(std::initializer_list<Entries> parts) {
  Entries all;
  for (const Entries& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class MainWindow : public ::testing::Test {
protected:
  void SetUp() override {
    Application->Initialize();
    RemoveProgramFiles();
  }
  void TearDown() override {
    form.reset();
    RemoveProgramFiles();
  }

  // The settings file and the camera presets that the form reads.
  static void RemoveProgramFiles() {
    std::filesystem::remove_all(ProgramDir() + "data");
    std::filesystem::remove(ProgramDir() + "Garvel.ini");
  }

  void AddCameraPreset(const std::string& name) {
    std::filesystem::create_directories(ProgramDir() + "data/cameras");
    WriteWholeFile(ProgramDir() + "data/cameras/" + name + ".txt", "Camera " + name + "\r\n");
  }

  void Start() { form = std::make_unique<TFormGVMain>(nullptr); }

  // Writes the archive into the test's folder and picks it in the file list.
  std::string Choose(const Entries& entries, const std::string& name = "cars.ar") {
    WriteArchive(dir.File(name), entries);
    return ChooseFile(name);
  }

  // Picks a file of the test's folder, or of another one ending in "/", in the file list.
  std::string ChooseFile(const std::string& name) { return ChooseFileIn(dir.Path(), name); }
  std::string ChooseFileIn(const std::string& folder, const std::string& name) {
    form->directoryList->SetDirectory(folder + "empty");
    form->directoryList->SetDirectory(folder);
    for (int i = 0; i < form->fileList->ItemCount(); ++i)
      if (form->fileList->Item(i) == name) form->fileList->setCurrentRow(i);  // as the user picks it
    return folder + name;
  }

  // The states of the paintjob buttons Add, Replace and Delete.
  std::vector<bool> PaintjobButtons() const {
    return {form->buttonAdd->Enabled(), form->buttonReplace->Enabled(), form->buttonDelete->Enabled()};
  }

  const SeparatorScope separator{'.'};
  TempDir dir;
  DialogRecorder dialogs;
  std::unique_ptr<TFormGVMain> form;
};
