#include "app/GVMainWindow.h"
#include "rtl/Files.h"
#include "support/ArchiveFixture.h"
#include "support/CarEntries.h"
#include "support/DialogRecorder.h"
#include "support/MtxFixture.h"
#include "support/Pkg3Fixture.h"
#include "support/SeparatorScope.h"
#include "support/TempDir.h"
#include "vcl/Application.h"

#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Entries = std::vector<FixtureEntry>;

// The folder of the test program, where the form finds its settings file
// and camera presets; the test has a folder of its own.
std::string ProgramDir() { return ExtractFilePath(ExecutablePath()); }

// A car with a paintjob per colour; the textures name the colours, so their
// suffixes are found.
Entries Car(const std::string& base, const std::string& description, const std::vector<std::string>& colors) {
  std::vector<std::string> textures;
  for (const std::string& color : colors) textures.push_back(base + "_" + color);
  if (textures.empty()) textures.push_back(base + "_plain");
  return {{"tune/" + base + ".info", colors.empty() ? InfoFile(description) : InfoFile(description, colors)},
          {"geometry/" + base + ".pkg", PaintedGeometry(textures)}};
}

Entries Joined(std::initializer_list<Entries> parts) {
  Entries all;
  for (const Entries& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<std::string> Captions(const TListView& list) {
  std::vector<std::string> captions;
  for (int i = 0; i < list.ItemCount(); ++i) captions.push_back(list.Item(i)->Caption);
  return captions;
}

std::vector<std::string> Items(const TComboBox& comboBox) {
  std::vector<std::string> items;
  for (int i = 0; i < comboBox.ItemCount(); ++i) items.push_back(comboBox.Item(i));
  return items;
}

class MainWindow : public ::testing::Test {
protected:
  void SetUp() override {
    Application->Initialize();
    std::filesystem::remove_all(ProgramDir() + "data");
    std::filesystem::remove(ProgramDir() + "Garvel.ini");
  }
  void TearDown() override {
    form.reset();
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
    const std::string path = dir.File(name);
    WriteArchive(path, entries);
    form->directoryList->SetDirectory(dir.Path() + "empty");
    form->directoryList->SetDirectory(dir.Path());
    for (int i = 0; i < form->fileList->ItemCount(); ++i)
      if (form->fileList->Item(i) == name) form->fileList->SetItemIndex(i);
    form->fileListChange(form->fileList);
    return path;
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

// --- start-up ---

TEST_F(MainWindow, StartsInTheRememberedDirectoryWithPresetsAndTuneControls) {
  WriteArchive(dir.File("cars.ar"), Car("cara", "Car A", {"red"}));
  WriteWholeFile(ProgramDir() + "Garvel.ini", dir.Path() + "\r\n");
  AddCameraPreset("low");
  AddCameraPreset("high");
  Start();

  EXPECT_EQ(form->Caption(), "Garvel 2007.4");
  EXPECT_EQ(IncludeTrailingPathDelimiter(form->directoryList->Directory()), dir.Path());
  ASSERT_EQ(form->fileList->ItemCount(), 1);
  EXPECT_EQ(form->fileList->FileName(), "");
  EXPECT_EQ(form->listViewCars->ItemCount(), 0);
  EXPECT_FALSE(form->pageControl->Visible());
  EXPECT_EQ(form->pageControl->ActivePage(), form->sheetMechTuning);

  std::vector<std::string> expected = {"installed"};
  for (const auto& preset : form->system.cameraSettings) expected.push_back(preset->name);
  EXPECT_EQ(expected.size(), 3u);
  for (TComboBox* comboBox : {form->comboBoxHoodCamera, form->comboBoxNearCamera, form->comboBoxFarCamera}) {
    EXPECT_EQ(Items(*comboBox), expected);
    EXPECT_EQ(comboBox->ItemIndex(), 0);
  }
  EXPECT_EQ(form->tools.tuneControls.size(), 15u);
  EXPECT_EQ(form->scrollBoxMechanicalTune->ControlCount(), 75);
  EXPECT_EQ(form->tools.tuneControls[14]->trackBar->Top(), 14 * 70 + 20);
  EXPECT_FALSE(form->buttonSaveMechanicalTuning->Enabled());
  EXPECT_FALSE(form->tools.updating);
}

TEST_F(MainWindow, WithoutSettingsStartsInTheProgramDirectory) {
  Start();
  EXPECT_EQ(IncludeTrailingPathDelimiter(form->directoryList->Directory()), ProgramDir());
  EXPECT_EQ(Items(*form->comboBoxHoodCamera), (std::vector<std::string>{"installed"}));
}

TEST_F(MainWindow, ClosingRemembersTheDirectory) {
  Start();
  form->directoryList->SetDirectory(dir.Path());
  form->close();
  EXPECT_EQ(ReadWholeFile(ProgramDir() + "Garvel.ini"), form->directoryList->Directory() + "\r\n");
}

// --- browsing ---

TEST_F(MainWindow, ChoosingAnArchiveSelectsItsFirstCar) {
  Start();
  Choose(Joined({Car("carb", "Car B", {"red", "blue"}), Car("cara", "Car A", {"red", "green", "blue"})}));

  EXPECT_EQ(Captions(*form->listViewCars), (std::vector<std::string>{"Car A", "Car B"}));
  EXPECT_EQ(form->listViewCars->ItemIndex(), 0);
  EXPECT_EQ(form->system.currentCar, 0);
  EXPECT_EQ(Captions(*form->listViewPaintjobs), (std::vector<std::string>{"red", "green", "blue"}));
  EXPECT_EQ(form->listViewPaintjobs->ItemIndex(), 0);
  EXPECT_EQ(form->system.loadedPaintjob, 0);
  EXPECT_TRUE(form->pageControl->Visible());
  EXPECT_TRUE(form->pageControl->Enabled());
  EXPECT_EQ(PaintjobButtons(), (std::vector<bool>{false, true, true}));
  EXPECT_FALSE(form->buttonSaveMechanicalTuning->Enabled());
  EXPECT_FALSE(form->tools.updating);
  EXPECT_TRUE(dialogs.Boxes().empty());

  // A folder without archives leaves the form without a car.
  form->directoryList->SetDirectory(dir.Path() + "nothing");
  EXPECT_EQ(form->listViewCars->ItemCount(), 0);
  EXPECT_EQ(form->listViewPaintjobs->ItemCount(), 0);
  EXPECT_FALSE(form->pageControl->Visible());
  EXPECT_EQ(PaintjobButtons(), (std::vector<bool>{false, false, false}));
}

TEST_F(MainWindow, ThePaintjobIsCarriedOverToTheNextCar) {
  struct Case {
    const char* what;
    std::vector<int> cars;       // the cars selected after the first, by index
    std::vector<int> paintjobs;  // the paintjob selected after each
  };
  // Cars in list order: four, two, five and no paintjobs.
  const Case cases[] = {
      {"down to the last, then kept", {1, 2}, {1, 1}},
      {"a car without paintjobs keeps it", {3, 2}, {-1, 3}},
  };
  const Entries archive = Joined({Car("cara", "A", {"p0", "p1", "p2", "p3"}), Car("carb", "B", {"p0", "p1"}),
                                  Car("carc", "C", {"p0", "p1", "p2", "p3", "p4"}), Car("card", "D", {})});
  Start();
  for (const Case& c : cases) {
    Choose(archive);
    form->listViewPaintjobs->SetItemIndex(3);
    for (size_t i = 0; i < c.cars.size(); ++i) {
      form->listViewCars->SetItemIndex(c.cars[i]);
      EXPECT_EQ(form->listViewPaintjobs->ItemIndex(), c.paintjobs[i]) << c.what << " " << i;
    }
  }
}

TEST_F(MainWindow, InvalidPaintjobSuffixesDisableThePaintjobButtons) {
  Start();
  Choose(Joined({{{"tune/cara.info", InfoFile("A", {"red", "blue"})},
                  {"geometry/cara.pkg", PaintedGeometry({"cara", "cara_blue"})}},
                 Car("carb", "B", {"red"})}));
  const std::string message = "Paintjobs suffixs weren't discovered correctly, paintjobs management is disabled.";
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{message}));
  EXPECT_EQ(dialogs.Boxes()[0].type, mtInformation);
  EXPECT_EQ(PaintjobButtons(), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(form->pageControl->Enabled());

  form->listViewCars->SetItemIndex(1);
  form->listViewCars->SetItemIndex(0);
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{message, message}));
}

TEST_F(MainWindow, CollapsingTheBrowserPanel) {
  Start();
  form->buttonHideLeftPanelClick(form->buttonHideLeftPanel);
  EXPECT_EQ(form->panelLeft->Width(), 29);
  EXPECT_EQ(form->panelLeft->Tag, 185);
  EXPECT_EQ(form->buttonHideLeftPanel->Caption(), ">");
  EXPECT_EQ(form->buttonHideLeftPanel->Left() + form->buttonHideLeftPanel->Width(), 27);
  EXPECT_EQ(form->labelInfo->Caption(), "B\nR\nO\nW\nS\nE\nR");
  EXPECT_TRUE(form->labelInfo->Visible());
  EXPECT_FALSE(form->panelLeftMain->Visible());

  form->buttonHideLeftPanelClick(form->buttonHideLeftPanel);
  EXPECT_EQ(form->panelLeft->Width(), 185);
  EXPECT_EQ(form->panelLeft->Tag, 0);
  EXPECT_EQ(form->buttonHideLeftPanel->Caption(), "<");
  EXPECT_FALSE(form->labelInfo->Visible());
  EXPECT_TRUE(form->panelLeftMain->Visible());
}

TEST_F(MainWindow, AddAndReplaceAreNotAvailable) {
  Start();
  form->buttonAddClick(form->buttonAdd);
  form->buttonReplaceClick(form->buttonReplace);
  const std::string text = "Sorry, feature is not available in current version.";
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{text, text}));
}

}  // namespace
