/*
 * Drives the main window the way a user does and checks what it shows, which message boxes appear
 * and what the archive on disk holds afterwards. Most tests call Start to get the form, then
 * Choose to put an archive in front of it, then edit or click; presets and settings have to be
 * written before Start. The recorded boxes pile up in dialogs, so tests clear them when only the
 * next action counts. The editor and save tests mostly share one built car, the coupe, whose
 * matrices start at the origin. One test starts this same program again as another user.
 */
#include "archive/ZipViewer.h"
#include "rtl/Streams.h"
#include "rtl/Text.h"
#include "support/MainWindowFixture.h"
#include "support/MtxFixture.h"
#include "support/Pkg3Fixture.h"
#include "support/SelectedCar.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <chrono>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// --- start-up ---

TEST_F(MainWindow, StartsInTheRememberedDirectoryWithPresetsAndTuneControls) {
  WriteArchive(dir.File("cars.ar"), Car("cara", "Car A", {"red"}));
  // The settings file holds the folder followed by CRLF and has to exist before Start, which reads
  // it.
  WriteWholeFile(ProgramDir() + "Garvel.ini", dir.Path() + "\r\n");
  AddCameraPreset("low");
  AddCameraPreset("high");
  Start();

  EXPECT_EQ(form->Caption(), "Garvel 2007.4");
  EXPECT_EQ(IncludeTrailingPathDelimiter(form->directoryList->Directory()), dir.Path());
  ASSERT_EQ(form->fileList->ItemCount(), 1);
  // The archive is listed but not picked, which is why there are no cars and the page control is
  // hidden.
  EXPECT_EQ(form->fileList->FileName(), "");
  EXPECT_EQ(form->listViewCars->ItemCount(), 0);
  EXPECT_FALSE(form->pageControl->Visible());
  EXPECT_EQ(form->pageControl->ActivePage(), form->sheetMechTuning);

  // The entry "installed" stands first and the presets follow in the order the form loaded them: 1
  // + 2 = 3 entries.
  std::vector<std::string> expected = {"installed"};
  for (const auto& preset : form->system.cameraSettings) expected.push_back(preset->name);
  EXPECT_EQ(expected.size(), 3u);
  for (TComboBox* comboBox : {form->comboBoxHoodCamera, form->comboBoxNearCamera, form->comboBoxFarCamera}) {
    EXPECT_EQ(Items(*comboBox), expected);
    EXPECT_EQ(comboBox->ItemIndex(), 0);
  }
  EXPECT_EQ(form->tools.tuneControls.size(), 15u);
  // Five child controls for each of the 15 tune controls: 15 * 5 = 75.
  EXPECT_EQ(form->scrollBoxMechanicalTune->ControlCount(), 75);
  // Tune controls are stacked 70 pixels apart and the bar sits 20 below the start of its row, so
  // the last one is at 14 * 70 + 20 = 1000.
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
  // The line written on closing has the same form as the one read at start-up, so the next start
  // finds the folder again.
  EXPECT_EQ(ReadWholeFile(ProgramDir() + "Garvel.ini"), form->directoryList->Directory() + "\r\n");
}

// --- browsing ---

// The texts of a list's rows from the row first on, without their indentation.
std::vector<std::string> RowsOf(const QListWidget& list, int first = 0) {
  std::vector<std::string> rows;
  for (int i = first; i < list.count(); ++i) rows.push_back(list.item(i)->text().trimmed().toStdString());
  return rows;
}

TEST_F(MainWindow, TheBrowserListsVisibleFoldersAndArchivesInNameOrder) {
  // The folder c.ar is named like an archive: it has to appear among the folders and not in the
  // file list.
  for (const char* folder : {"b", "a", ".hidden", "c.ar"}) std::filesystem::create_directory(dir.File(folder));
  for (const char* file : {"z.ar", "B.AR", "a.ar", ".x.ar", "a.txt"}) WriteWholeFile(dir.File(file), "");
  Start();
  form->directoryList->SetDirectory(dir.Path());
  // The extension matches in any case, and names are ordered by bytes, so B.AR comes before a.ar.
  // The hidden .x.ar is left out.
  EXPECT_EQ(RowsOf(*form->fileList), (std::vector<std::string>{"B.AR", "a.ar", "z.ar"}));
  // The current row is the open folder itself; the rows after it are its subfolders.
  const int below = form->directoryList->currentRow() + 1;  // the rows of the folders in it
  EXPECT_EQ(RowsOf(*form->directoryList, below), (std::vector<std::string>{"a", "b", "c.ar"}));
}

TEST_F(MainWindow, TheFileListReportsAPickAndADirectoryChangeOnce) {
  WriteWholeFile(dir.File("cars.ar"), "");
  Start();
  form->directoryList->SetDirectory(dir.Path());
  int changes = 0;
  form->fileList->OnChange = [&changes](TObject*) { ++changes; };
  form->fileList->setCurrentRow(0);
  EXPECT_EQ(changes, 1);
  // Leaving the folder both drops the picked file and refills the list, yet the handler has to
  // hear of it once.
  form->directoryList->SetDirectory(dir.Path() + "nothing");
  EXPECT_EQ(changes, 2);
}

TEST_F(MainWindow, ChoosingAnArchiveSelectsItsFirstCar) {
  Start();
  // Car B is put into the archive first, but the list is ordered by caption, so Car A becomes row
  // 0 and the current car.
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
    // Choosing the archive again goes back to the first car, so the cases do not inherit each
    // other's selection.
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
  // The description lists red and blue, while the geometry is built with the names cara and
  // cara_blue. Nothing there ends in _red, so the suffixes cannot be matched to the paintjobs.
  const std::string message = "Paintjobs suffixs weren't discovered correctly, paintjobs management is disabled.";
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{message}));
  EXPECT_EQ(dialogs.Boxes()[0].type, mtInformation);
  EXPECT_EQ(PaintjobButtons(), (std::vector<bool>{false, false, false}));
  // Just the paintjob buttons are switched off; the car can still be tuned.
  EXPECT_TRUE(form->pageControl->Enabled());

  // Car B is in order and adds no box. Coming back to the first car checks it anew, which gives
  // the second message.
  form->listViewCars->SetItemIndex(1);
  form->listViewCars->SetItemIndex(0);
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{message, message}));
}

TEST_F(MainWindow, CollapsingTheBrowserPanel) {
  Start();
  const auto colorOf = [](const TControl* control) {
    return control->Widget()->palette().color(QPalette::Window).name().toStdString();
  };
  // Remembered before collapsing, to prove below that expanding restores this colour and not some
  // default.
  const std::string own = colorOf(form->panelLeft);
  form->buttonHideLeftPanel->click();
  EXPECT_EQ(colorOf(form->panelLeft), "#808080");
  EXPECT_EQ(form->panelLeft->Width(), 29);
  // While collapsed, Tag keeps the former width; expanding takes the 185 from there and sets Tag
  // back to 0.
  EXPECT_EQ(form->panelLeft->Tag, 185);
  EXPECT_EQ(form->buttonHideLeftPanel->Caption(), ">");
  // The button's right edge stays 2 pixels inside the 29 pixel strip.
  EXPECT_EQ(form->buttonHideLeftPanel->Left() + form->buttonHideLeftPanel->Width(), 27);
  EXPECT_EQ(form->labelInfo->Caption(), "B\nR\nO\nW\nS\nE\nR");
  EXPECT_TRUE(form->labelInfo->Visible());
  EXPECT_FALSE(form->panelLeftMain->Visible());

  form->buttonHideLeftPanel->click();
  EXPECT_EQ(form->panelLeft->Width(), 185);
  EXPECT_EQ(form->panelLeft->Tag, 0);
  EXPECT_EQ(form->buttonHideLeftPanel->Caption(), "<");
  EXPECT_FALSE(form->labelInfo->Visible());
  EXPECT_TRUE(form->panelLeftMain->Visible());
  EXPECT_EQ(colorOf(form->panelLeft), own);
}

// A colour holds red in its low byte and blue in its high one.
TEST(Colors, RedIsTheLowByteAndBlueTheHigh) {
  // This test runs without the window fixture, so it initialises the application itself.
  Application->Initialize();
  struct Case {
    TColor color;
    const char* shown;
  };
  // The last case has three different bytes and so shows any mix-up of order: 0x123456 has red 56,
  // green 34 and blue 12, shown as #563412.
  const Case cases[] = {{0x0000FF, "#ff0000"} /* clRed */, {0xFF0000, "#0000ff"} /* clBlue */, {0x123456, "#563412"}};
  for (const Case& c : cases) EXPECT_EQ(ColorOf(c.color).name().toStdString(), c.shown) << c.shown;
}

TEST_F(MainWindow, AddAndReplaceAreNotAvailable) {
  Start();
  // The handlers are called directly because Qt ignores click() on a disabled button, and no car
  // has been chosen here.
  form->buttonAddClick(form->buttonAdd);
  form->buttonReplaceClick(form->buttonReplace);
  const std::string text = "Sorry, feature is not available in current version.";
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{text, text}));
}

// --- editor sheets ---

const std::vector<std::string> kCoupeObjects = {"WHL0", "WHL1", "FNDR0", "FNDR1", "WHL2", "WHL3"};

// A coupe with three paintjobs, wheels and fenders, the matrices of the
// objects given, a tune file and a damage file.
Entries Coupe(const std::vector<std::string>& placedObjects = kCoupeObjects) {
  Pkg3Builder geometry;
  // The shader names are the car's name with each colour of the description as suffix, which lets
  // the paintjobs be matched.
  geometry.Shaders({{"coupe_red"}, {"coupe_blue"}, {"coupe_green"}}).Mesh("BODY_H", {Pkg3Triangles(1, 0, 0)});
  Entries entries = {{"tune/coupe.info", InfoFile("Coupe", {"red", "blue", "green"})},
                     {"tune/vehicle/coupe.vehcarsim", "Mass 1200\r\n"},
                     {"tune/vehicle/coupe.vehcardamage", "MaxDamage 1\r\n"},
                     {"texture/coupe_red_dmg.tex", "damage"}};
  // The geometry has a mesh for every object, whatever placedObjects says. A car with fewer
  // matrices therefore differs in its .mtx files alone.
  for (const std::string& object : kCoupeObjects) geometry.Mesh(object + "_H", {Pkg3Triangles(1, 0, 0)});
  for (const std::string& object : placedObjects)
    entries.push_back({"geometry/coupe_" + AnsiLowerCase(object) + ".mtx", MtxAt(0, 0, 0)});
  // Bytes is taken last, after the object meshes have been added.
  entries.push_back({"geometry/coupe.pkg", geometry.Bytes()});
  return entries;
}

// The position of an object's matrix: row 3.
std::array<float, 3> PositionOf(TFormGVMain& form, const std::string& object) {
  const auto& row = form.system.carDetails.matrices.at(object).mtx->rows[3];
  return {row[0], row[1], row[2]};
}

// Clicks an arrow of the up-down as the user does, with the keys held.
void Click(TUpDown* upDown, TUDBtnType arrow, Qt::KeyboardModifiers keys) {
  // The click goes to the arrow's own widget, so the modifier keys reach the form through the
  // normal event path.
  QTest::mouseClick(upDown->Button(arrow), Qt::LeftButton, keys);
}

// Every rewrite fails from now on, without writing: the directory in memory
// no longer describes the whole archive.
void MakeRewritesFail(TFormGVMain& form) { form.system.archive.Zip->ClearLists(); }

TEST_F(MainWindow, OpticalStepsFollowTheModifierKeys) {
  struct Case {
    // A pointer to member, because the table is filled before Start creates the form; it is
    // applied to the form inside the loop.
    TUpDown* TFormGVMain::*upDown;
    TUDBtnType arrow;
    Qt::KeyboardModifiers keys;
    const char* object;
    std::array<float, 3> moved;
  };
  // The distances fit a step of 0.1 that Shift multiplies by 10, Ctrl by 20 and Alt by 0.1, with
  // held keys multiplying together: Shift and Ctrl give 0.1 * 10 * 20 = 20, Ctrl and Alt give 0.1
  // * 20 * 0.1 = 0.2. Width moves the two sides in opposite directions, so one press shifts whl2
  // by 0.1 and whl3 by -0.1. The last row checks that a rear control leaves a front wheel where it
  // was.
  const Case cases[] = {
      {&TFormGVMain::frontHeight, btNext, Qt::NoModifier, "whl0", {0, 0.1f, 0}},
      {&TFormGVMain::frontHeight, btNext, Qt::NoModifier, "fndr1", {0, 0.1f, 0}},
      {&TFormGVMain::frontHeight, btPrev, Qt::ShiftModifier | Qt::ControlModifier, "whl1", {0, -20, 0}},
      {&TFormGVMain::frontHeight, btPrev, Qt::AltModifier, "whl0", {0, -0.01f, 0}},
      {&TFormGVMain::frontHeight, btNext, Qt::ShiftModifier | Qt::AltModifier, "whl0", {0, 0.1f, 0}},
      {&TFormGVMain::frontHeight, btNext, Qt::ControlModifier | Qt::AltModifier, "whl0", {0, 0.2f, 0}},
      {&TFormGVMain::frontWidth, btNext, Qt::ShiftModifier, "fndr0", {-1, 0, 0}},
      {&TFormGVMain::rearWidth, btPrev, Qt::NoModifier, "whl2", {0.1f, 0, 0}},
      {&TFormGVMain::rearWidth, btPrev, Qt::NoModifier, "whl3", {-0.1f, 0, 0}},
      {&TFormGVMain::rearHeight, btNext, Qt::NoModifier, "whl3", {0, 0.1f, 0}},
      {&TFormGVMain::rearHeight, btNext, Qt::NoModifier, "whl1", {0, 0, 0}},
  };
  Start();
  for (const Case& c : cases) {
    // A fresh coupe for each case puts the matrices back at the origin, so the position read
    // afterwards is the distance moved.
    Choose(Coupe());
    EXPECT_FALSE(form->buttonSaveOpticalTuning->Enabled());
    Click(form.get()->*c.upDown, c.arrow, c.keys);
    const auto moved = PositionOf(*form, c.object);
    for (int axis = 0; axis < 3; ++axis) EXPECT_FLOAT_EQ(moved[axis], c.moved[axis]) << c.object << " " << axis;
    // The up-down goes back to 0 after the step; the matrix holds the value, and the control just
    // reports the direction.
    EXPECT_EQ((form.get()->*c.upDown)->Position(), 0);
    EXPECT_TRUE(form->buttonSaveOpticalTuning->Enabled());
  }
}

TEST_F(MainWindow, AHeldUpDownButtonRepeats) {
  Start();
  // Milliseconds the button stays down: a plain tap has to give one step, a full second several.
  for (const int held : {0, 1000}) {
    Choose(Coupe());
    QWidget* up = form->frontHeight->Button(btNext);
    QTest::mousePress(up, Qt::LeftButton);
    // Waits with the event loop running; the repeat could not happen during a plain sleep.
    QTest::qWait(held);
    QTest::mouseRelease(up, Qt::LeftButton);
    // The height divided by the plain step of 0.1 counts the steps; rounding removes the error of
    // adding floats.
    const long steps = std::lround(PositionOf(*form, "whl0")[1] / 0.1f);
    if (held == 0)
      EXPECT_EQ(steps, 1);
    else
      EXPECT_GT(steps, 1);
  }
}

TEST_F(MainWindow, SuspensionButtonsNeedTheMatricesTheyMove) {
  struct Case {
    const char* what;
    std::vector<std::string> placedObjects;
    bool front, rear;
  };
  // One matrix is enough to enable its group: a single rear wheel switches on the rear buttons,
  // and a single front fender the front ones.
  const Case cases[] = {
      {"every object", kCoupeObjects, true, true},
      {"none", {}, false, false},
      {"a rear wheel", {"WHL3"}, false, true},
      {"a front fender", {"FNDR1"}, true, false},
  };
  Start();
  for (const Case& c : cases) {
    Choose(Coupe(c.placedObjects));
    EXPECT_EQ(form->gbFront->Enabled(), c.front) << c.what;
    EXPECT_EQ(form->gbRear->Enabled(), c.rear) << c.what;
  }
}

TEST_F(MainWindow, ACarThatCannotBeExtractedCannotBeEdited) {
  // The state expected whenever the selected car has no usable geometry, however it came to be
  // selected. It is checked after three different routes.
  const auto withoutCar = [this](const char* when) {
    EXPECT_FALSE(form->pageControl->Visible()) << when;
    EXPECT_FALSE(form->pageControl->Enabled()) << when;
    EXPECT_EQ(form->listViewPaintjobs->ItemCount(), 0) << when;
    EXPECT_EQ(PaintjobButtons(), (std::vector<bool>{false, false, false})) << when;
    for (TButton* save : {form->buttonSaveMechanicalTuning, form->buttonSaveOpticalTuning, form->buttonSaveCameras})
      EXPECT_FALSE(save->Enabled()) << when;
  };
  const std::string failure = "Cannot extract geometry file.";
  Start();
  // "Broken" comes first in the list and has no geometry.
  Choose(Joined({{{"tune/broken.info", InfoFile("Broken", {"red"})}}, Coupe()}));
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{failure}));
  EXPECT_EQ(form->listViewCars->ItemIndex(), 0);
  withoutCar("chosen first");

  form->listViewCars->SetItemIndex(1);
  EXPECT_TRUE(form->pageControl->Visible());
  // Coming from a working car, this has to clear what that car had filled in and enabled.
  form->listViewCars->SetItemIndex(0);
  withoutCar("chosen after another car");
  // Deselecting first makes the next call a real change of selection, so the extraction is tried
  // again.
  form->listViewCars->SetItemIndex(-1);
  form->listViewCars->SetItemIndex(0);
  withoutCar("chosen again");
  // One box for each attempt: on choosing the archive, on returning from the coupe and on
  // selecting the car again.
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{failure, failure, failure}));
}

TEST_F(MainWindow, CameraSaveFollowsTheComboBoxes) {
  AddCameraPreset("low");
  Start();
  Choose(Coupe());
  Pick(*form->comboBoxNearCamera, 1);
  EXPECT_TRUE(form->buttonSaveCameras->Enabled());
  // Back at "installed" there is nothing to write, so the button goes off again: it depends on the
  // chosen rows, not on whether a box was touched.
  Pick(*form->comboBoxNearCamera, 0);
  EXPECT_FALSE(form->buttonSaveCameras->Enabled());
}

TEST_F(MainWindow, EachSaveReportsItsResult) {
  struct Case {
    const char* what;
    std::function<void(TFormGVMain&)> edit;
    TButton* TFormGVMain::*button;  // the button the user presses
    bool sheetSave;                 // a sheet's Save button: the edit enables it, a save disables it
    std::vector<std::string> changed;  // the entries the save writes
    const char* removed;               // an entry the save removes, or none
    const char* success;
    const char* failure;
  };
  // The names in changed are exact, so an entry written needlessly fails the test too. A front
  // height step moves both front wheels and both front fenders, which makes four matrices, and the
  // rear ones have to stay as they were.
  const Case cases[] = {
      {"optical", [](TFormGVMain& f) { Click(f.frontHeight, btNext, Qt::NoModifier); },
       &TFormGVMain::buttonSaveOpticalTuning, true,
       {"geometry/coupe_fndr0.mtx", "geometry/coupe_fndr1.mtx", "geometry/coupe_whl0.mtx", "geometry/coupe_whl1.mtx"},
       nullptr, "Optical tuning settings were succesfully saved in the AR archive.",
       "Cannot save optical tuning settings in the AR archive."},
      {"cameras", [](TFormGVMain& f) { Pick(*f.comboBoxHoodCamera, 1); }, &TFormGVMain::buttonSaveCameras, true,
       {"tune/camera/coupe.campovcs"}, nullptr, "Cameras settings were succesfully saved in the AR archive.",
       "Cannot save cameras settings in the AR archive."},
      {"mechanical",
       [](TFormGVMain& f) {
         TTrackBar& mass = *f.tools.tuneControls[0]->trackBar;
         mass.SetPosition(mass.Position() + 100);
       },
       &TFormGVMain::buttonSaveMechanicalTuning, true, {"tune/vehicle/coupe.vehcarsim"}, nullptr,
       "Mechanical tuning settings were succesfully saved in the AR archive.",
       "Cannot save mechanical tuning settings in the AR archive."},
      {"damage textures", [](TFormGVMain&) {}, &TFormGVMain::buttonRemoveDamageTextures, false, {},
       "texture/coupe_red_dmg.tex", "Damages textures were succesfully removed from the AR archive.",
       "Cannot remove damage textures from the AR archive."},
      {"unbreakable", [](TFormGVMain&) {}, &TFormGVMain::buttonMakeCarUnbreakable, false,
       {"tune/vehicle/coupe.vehcardamage"}, nullptr, "Damage settings were succesfully saved in the AR archive.",
       "Cannot save damage settings in the AR archive."},
  };
  AddCameraPreset("low");
  Start();
  for (const Case& c : cases) {
    // Every action runs once failing and once succeeding, each time on a newly written archive.
    for (const bool fails : {true, false}) {
      const std::string path = Choose(Coupe());
      const auto before = ReadArchiveEntries(path);
      TButton* button = form.get()->*c.button;
      // A sheet's Save waits for an edit, while the two buttons that act at once are ready as soon
      // as the car is loaded.
      EXPECT_EQ(button->Enabled(), !c.sheetSave) << c.what;
      c.edit(*form);
      EXPECT_TRUE(button->Enabled()) << c.what;
      // Done after the edit, so that the edit works as usual and the failure falls into the save.
      if (fails) MakeRewritesFail(*form);
      dialogs.Clear();

      button->click();
      ASSERT_EQ(dialogs.Texts(), (std::vector<std::string>{fails ? c.failure : c.success})) << c.what;
      EXPECT_EQ(dialogs.Boxes()[0].type, fails ? mtError : mtInformation) << c.what;
      // A failed save leaves the sheet's button enabled, since the edit is still unsaved and can
      // be tried again; a successful one disables it. The immediate buttons stay enabled either
      // way.
      EXPECT_EQ(button->Enabled(), fails || !c.sheetSave) << c.what;
      const auto after = ReadArchiveEntries(path);
      // After a failure no entry may differ, although the user's edit is still in the form.
      EXPECT_EQ(ChangedEntries(before, after), fails ? std::vector<std::string>{} : c.changed) << c.what;
      // The damage texture case expects an empty list of changed entries, so the removal is
      // checked here by name.
      if (c.removed != nullptr) {
        EXPECT_EQ(after.count(c.removed), fails ? 1u : 0u) << c.what;
      }
    }
  }
}

// --- the mouse wheel ---

// Turns the mouse wheel one notch down with the pointer at a point of the
// window, as the window system delivers it: to the widget under the pointer,
// passed on to its parents while none takes it.
void TurnWheel(QWidget& window, QPoint at) {
  QWidget* under = window.childAt(at);
  // childAt returns null where no child covers the point; the window itself then receives the
  // event.
  if (under == nullptr) under = &window;
  // A wheel event carries its position in the receiver's coordinates, not in those of the window.
  const QPointF local = under->mapFrom(&window, at);
  // An angle of 120 is one notch of an ordinary wheel, and the minus sign turns it down. The pixel
  // distance stays empty, as for a wheel without fine scrolling.
  QWheelEvent notch(local, under->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // Qt hands out focus by wheel for events marked as coming from the window system. Without the
  // mark, a control that grabs the focus on a wheel turn would go unnoticed.
  QSpontaneKeyEvent::setSpontaneous(&notch);
  QApplication::instance()->notify(under, &notch);
}

// What a wheel could change: values, the sheet shown, the car chosen and the
// Save buttons (an up-down click enables its sheet's).
std::vector<int> WheelableState(const TFormGVMain& form) {
  // The values are compared as a whole, before against after, so their order carries no meaning.
  // Enabled flags are stored as 0 or 1.
  std::vector<int> state;
  for (const auto& controls : form.tools.tuneControls) state.push_back(controls->trackBar->Position());
  for (TComboBox* comboBox : {form.comboBoxHoodCamera, form.comboBoxNearCamera, form.comboBoxFarCamera})
    state.push_back(comboBox->ItemIndex());
  state.push_back(form.driveComboBox->currentIndex());
  state.push_back(form.pageControl->currentIndex());
  state.push_back(form.listViewCars->ItemIndex());
  for (TButton* save : {form.buttonSaveMechanicalTuning, form.buttonSaveOpticalTuning, form.buttonSaveCameras})
    state.push_back(save->Enabled());
  return state;
}

// A track bar, up-down or combo box takes the wheel only while it has the
// focus, and a wheel gives it none; elsewhere the wheel scrolls what holds it.
TEST_F(MainWindow, TheWheelChangesOnlyTheFocusedControl) {
  AddCameraPreset("low");
  Start();
  // The window has to be visible, or no widget could hold the focus.
  form->show();
  // At the minimum size the stacked tune controls are taller than their scroll box, so there is
  // something to scroll.
  form->resize(form->minimumSize());
  struct Case {
    const char* what;
    TTabSheet* sheet;  // shown
    QWidget* control;  // under the pointer
    bool takesWheelWithFocus;
    bool inScrollBox;  // of the mechanical sheet
  };
  // The table is filled after Start, so it can hold the form's widgets directly. The last two rows
  // are tried without focus alone.
  const Case cases[] = {
      {"track bar", form->sheetMechTuning, form->tools.tuneControls[0]->trackBar.get(), true, true},
      {"camera combo box", form->sheetCameras, form->comboBoxHoodCamera, true, false},
      {"tabs of the sheets", form->sheetMechTuning, form->pageControl->tabBar(), true, false},
      {"drive combo box", form->sheetMechTuning, form->driveComboBox, false, false},
      {"up-down", form->sheetOptiTuning, form->frontHeight, false, false},
  };
  QScrollBar& scroll = *form->scrollBoxMechanicalTune->verticalScrollBar();
  for (const Case& c : cases) {
    for (const bool focused : {false, true}) {
      if (focused && !c.takesWheelWithFocus) continue;
      Choose(Coupe());
      form->pageControl->SetActivePage(c.sheet);
      // The unfocused track bar case scrolls the box; back at the top, the next case starts with a
      // value of 0.
      scroll.setValue(0);
      form->activateWindow();  // progress windows came and went
      ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
      (focused ? c.control : form->listViewCars)->setFocus();
      // Checks the starting point: if the focus had not gone where it was sent, the results below
      // would prove nothing.
      ASSERT_EQ(c.control->hasFocus(), focused) << c.what;
      const std::vector<int> before = WheelableState(*form);

      const QPoint pointer = c.control->mapTo(form.get(), c.control->rect().center());
      const QWidget* under = form->childAt(pointer);
      // Makes sure the pointer really meets the control or a child of it. If it were covered or
      // out of view, the wheel would go elsewhere and the unfocused cases would pass for nothing.
      ASSERT_TRUE(under == c.control || c.control->isAncestorOf(under)) << c.what;
      for (int notch = 0; notch < 3; ++notch) TurnWheel(*form, pointer);
      EXPECT_EQ(c.control->hasFocus(), focused) << c.what;
      // The state has to differ when the control had the focus and has to be the same when it had
      // not.
      EXPECT_EQ(WheelableState(*form) != before, focused) << c.what << (focused ? " focused" : "");
      // The box scrolls in one case: the pointer is over the track bar and the focus is elsewhere.
      // A focused track bar keeps the wheel to itself.
      EXPECT_EQ(scroll.value() > 0, c.inScrollBox && !focused) << c.what;
    }
  }
}

// --- layout ---

// Where a text of the window does not fit the widget that shows it, or the
// widget sticks out of its parent.
std::vector<std::string> CutTexts(const QWidget& top) {
  std::vector<std::string> cut;
  const auto check = [&](const QWidget& widget, const QString& text, QSize room) {
    // Line breaks count here, so a text of several lines is measured by its longest line and its
    // total height.
    const QSize needed = widget.fontMetrics().size(0, text);
    // A widget's geometry is given in its parent's coordinates, hence the comparison with the
    // parent's own rectangle.
    const bool inside = widget.parentWidget()->rect().contains(widget.geometry());
    if (!inside || needed.width() > room.width() || needed.height() > room.height())
      cut.push_back(text.toStdString() + " needs " + std::to_string(needed.width()) + " of " +
                    std::to_string(room.width()) + (inside ? "" : ", outside its parent"));
  };
  // A button loses this once and a group box twice: at a width of 100, a button's text has 92
  // pixels and a box's title 84.
  constexpr int kFrame = 8;  // what a button's or a group box's frame takes of its width
  for (const QLabel* label : top.findChildren<QLabel*>())
    if (!label->text().isEmpty()) check(*label, label->text(), label->size());
  for (const QPushButton* button : top.findChildren<QPushButton*>())
    check(*button, button->text(), button->size() - QSize(kFrame, 0));
  for (const QGroupBox* box : top.findChildren<QGroupBox*>())
    check(*box, box->title(), box->size() - QSize(2 * kFrame, 0));
  return cut;
}

TEST_F(MainWindow, TextsFitAtTheMinimumSize) {
  Start();
  Choose(Coupe());
  form->show();
  form->resize(form->minimumSize());
  // Lets the pending resize and layout events run, so the widgets have their final sizes before
  // they are measured.
  QApplication::processEvents();
  EXPECT_EQ(form->size(), QSize(790, 550));
  // Compared with an empty list instead of testing for emptiness, so a failure prints the texts
  // that do not fit.
  EXPECT_EQ(CutTexts(*form->panelLeft), std::vector<std::string>{});
  EXPECT_EQ(CutTexts(*form->panelCenter), std::vector<std::string>{});
  // The page control lays out only the sheet it shows.
  for (int i = 0; i < form->pageControl->PageCount(); ++i) {
    form->pageControl->SetActivePage(form->pageControl->Pages(i));
    QApplication::processEvents();
    EXPECT_EQ(CutTexts(*form->pageControl->Pages(i)), std::vector<std::string>{}) << i;
  }
}

// --- paintjob removal ---

TEST_F(MainWindow, OnlyTheLastPaintjobIsRemovedAfterAYes) {
  struct Case {
    const char* what;
    int paintjob;  // selected before Delete
    int answer;
    bool failing;
    std::vector<std::string> texts;
    std::vector<std::string> paintjobs;  // afterwards
    int selected;
  };
  const char* confirm = "Are you sure that you want to remove selected paintjob?";
  const std::vector<std::string> all = {"red", "blue", "green"};
  // The coupe has red, blue and green, so row 2 is the one that may go. Row 1 is refused with a
  // single box and no question, although the prepared answer is yes. After a removal the selection
  // moves to the new last row, 1; in the other cases it stays.
  const Case cases[] = {
      {"not the last", 1, mrYes, false,
       {"Due to the program limitation, only the last paintjobs in the list can be removed."}, all, 1},
      {"no", 2, mrNo, false, {confirm}, all, 2},
      {"cancel", 2, mrCancel, false, {confirm}, all, 2},
      {"yes", 2, mrYes, false, {confirm, "The paintjob was succesfully removed from the AR archive."},
       {"red", "blue"}, 1},
      {"failure", 2, mrYes, true, {confirm, "Cannot remove selected paintjob from the AR archive."}, all, 2},
  };
  Start();
  for (const Case& c : cases) {
    const std::string path = Choose(Coupe());
    form->listViewPaintjobs->SetItemIndex(c.paintjob);
    // Taken before the action, since a refused or cancelled delete has to leave the buttons as
    // they were.
    const std::vector<bool> buttons = PaintjobButtons();
    if (c.failing) MakeRewritesFail(*form);
    dialogs.Clear();
    dialogs.SetAnswer(c.answer);

    form->buttonDelete->click();
    EXPECT_EQ(dialogs.Texts(), c.texts) << c.what;
    EXPECT_EQ(Captions(*form->listViewPaintjobs), c.paintjobs) << c.what;
    EXPECT_EQ(form->listViewPaintjobs->ItemIndex(), c.selected) << c.what;
    EXPECT_EQ(form->listViewCars->ItemIndex(), 0) << c.what;
    if (c.answer != mrYes) {
      EXPECT_EQ(PaintjobButtons(), buttons) << c.what;
    }
    const std::string colors = c.paintjobs == all ? "red|blue|green" : "red|blue";
    // The line end is part of the search: without it, "red|blue" would also be found inside
    // "red|blue|green".
    EXPECT_NE(ReadArchiveEntries(path).at("tune/coupe.info").find("Colors=" + colors + "\r\n"), std::string::npos)
        << c.what;
  }
  // The boxes are those of the last case, whose first one is the question; it offers Cancel
  // besides Yes and No.
  EXPECT_EQ(dialogs.Boxes()[0].buttons, mbYesNoCancel);
}

// Another program saved the archive after it was chosen: the save is refused
// with its failure box and one box that says to choose the archive again.
TEST_F(MainWindow, ASaveOfAnArchiveThatAnotherProgramChangedSaysToChooseItAgain) {
  const std::string chooseAgain =
      "Another program changed the AR archive since it was opened, so nothing was saved.\n"
      "Choose the archive again in the file list to read it anew.";
  const char* confirm = "Are you sure that you want to remove selected paintjob?";
  struct Case {
    const char* what;
    std::function<void(TFormGVMain&)> save;
    std::vector<std::string> texts;
  } cases[] = {
      {"damage settings", [](TFormGVMain& f) { f.buttonMakeCarUnbreakable->click(); },
       {"Cannot save damage settings in the AR archive.", chooseAgain}},
      {"paintjob removal",
       [](TFormGVMain& f) {
         f.listViewPaintjobs->SetItemIndex(2);
         f.buttonDelete->click();
       },
       {confirm, "Cannot remove selected paintjob from the AR archive.", chooseAgain}},
  };
  Start();
  for (const Case& c : cases) {
    const std::string path = Choose(Coupe());
    // Built from the same entries and then renamed over the archive. The path now names another
    // file, although a car with the same data is in it.
    WriteArchive(path + ".other", Coupe());
    std::filesystem::rename(path + ".other", path);
    // What the other program saved; a refused save has to leave exactly these bytes.
    const std::string other = ReadWholeFile(path);
    dialogs.Clear();
    // The paintjob removal asks first and gets as far as saving after a yes; the damage settings
    // show no question.
    dialogs.SetAnswer(mrYes);

    c.save(*form);
    EXPECT_EQ(dialogs.Texts(), c.texts) << c.what;
    EXPECT_EQ(dialogs.Boxes().back().type, mtError) << c.what;
    // Compared inside EXPECT_TRUE, which keeps the archive's binary bytes out of a failure
    // message.
    EXPECT_TRUE(ReadWholeFile(path) == other) << c.what;
  }
}

// Another program holds the archive's lock throughout the save's wait: the
// save gives up with its failure box and one box that says to try again.
TEST_F(MainWindow, ASaveWhileAnotherProgramSavesSaysToTryAgain) {
  Start();
  const std::string path = Choose(Coupe());
  const std::string before = ReadWholeFile(path);
  // Shortens the wait for the lock, so the test does not have to sit through the usual one.
  form->system.archive.LockPatience = std::chrono::milliseconds(200);
  {
    TFileStream held(path, fmOpenRead);
    // The deadline is the present moment, so the lock is taken at once or the test stops. It has
    // to last through the click below; the block ends it afterwards.
    ASSERT_TRUE(held.Lock(std::chrono::steady_clock::now()));
    form->buttonMakeCarUnbreakable->click();
  }
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Cannot save damage settings in the AR archive.",
                                                       "Another program is saving this AR archive, so nothing was "
                                                       "saved.\nTry again when it has finished."}));
  EXPECT_EQ(dialogs.Boxes().back().type, mtError);
  EXPECT_TRUE(ReadWholeFile(path) == before);
}

// Set in the process that saves as the group member: the archive's folder.
constexpr const char* kMembersFolder = "GARVEL_TEST_MEMBERS_FOLDER";

// Runs the program with its arguments in a fresh process of the user and
// group, with the environment given; its exit status.
int RunAsUser(uid_t user, gid_t group, const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment) {
  // Made before the fork: the child only changes its user and starts the program.
  std::vector<char*> argv, envp;
  // The arrays point into the caller's strings, which outlive the call. The casts are there
  // because execve takes pointers to non-const characters.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
  // execve finds the end of each array by a null pointer.
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // The order matters: root's extra groups go first, then the group, and the user last, because
    // after setuid the process may no longer change its groups. If a step or the start of the
    // program fails, the child leaves with 127 through _exit, without running the exit handlers
    // inherited from the test.
    if (::setgroups(0, nullptr) == 0 && ::setgid(group) == 0 && ::setuid(user) == 0)
      ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int status = -1;
  // The value is the raw status of waitpid, so the caller unpacks it with WIFEXITED and
  // WEXITSTATUS; on Linux an exit code of 127 arrives as 127 * 256 = 32512. A result of -1 means
  // the wait failed.
  return ::waitpid(child, &status, 0) == child ? status : -1;
}

// This process's environment with the variables given added.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& added) {
  // The added variables come first because getenv returns the first match; a HOME given here wins
  // over the inherited one further back.
  std::vector<std::string> variables(added);
  for (char** variable = environ; *variable != nullptr; ++variable) variables.emplace_back(*variable);
  return variables;
}

// A group member's save of another user's archive would make it the saver's:
// refused, with the failure box and one box that says why. The member saves
// in a fresh process of this test program, copied where the member may run it.
TEST_F(MainWindow, ASaveOfAnotherUsersArchiveSaysItWouldBecomeOwn) {
  const std::vector<std::string> expected = {
      "Cannot save damage settings in the AR archive.",
      "This AR archive belongs to another user; saving it would make it yours. Nothing was saved."};
  // This body runs in two processes. The variable is set in the second, which plays the member,
  // makes the save and returns here, so it does not start a third.
  if (const char* folder = std::getenv(kMembersFolder)) {
    Start();
    ChooseFileIn(folder, "cars.ar");
    dialogs.Clear();
    form->buttonMakeCarUnbreakable->click();
    EXPECT_EQ(dialogs.Texts(), expected);
    return;
  }
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
  // Owner and member are different users, and the group is the one the member runs in, so the
  // member's access comes from the group's rights.
  constexpr uid_t kOwner = 65533, kMember = 65532;
  constexpr gid_t kGroup = 65534;
  const std::string path = dir.File("cars.ar");
  WriteArchive(path, Coupe());
  // The member has to be able to create files in this folder; otherwise the save could fail for
  // want of rights and not because of the owner.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  ASSERT_EQ(::chown(path.c_str(), kOwner, kGroup), 0);
  // The group may write the file, so the mode alone does not stop the member; the owner does.
  ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
  const std::string before = ReadWholeFile(path);
  const std::string program = dir.File("test_GVMainWindow");
  std::filesystem::copy_file(ExecutablePath(), program);

  // The filter makes the second process run this one test. HOME points to the shared folder, which
  // the member can write.
  const int status = RunAsUser(
      kMember, kGroup,
      {program, "--gtest_filter=MainWindow.ASaveOfAnotherUsersArchiveSaysItWouldBecomeOwn"},
      EnvironmentWith({std::string(kMembersFolder) + "=" + dir.Path(), "HOME=" + dir.Path()}));
  // The test program exits with 0 when its expectations held, so this carries the member's results
  // over to this process.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(ReadWholeFile(path) == before);
  // The replacement file next to the archive must not be left behind by the refusal.
  EXPECT_FALSE(FileExists(path + ".temp.tmp"));
}

// A car whose files would get names longer than an AR archive holds: the
// save is refused with its failure box and one box that says why.
TEST_F(MainWindow, ASaveOfNamesTooLongForTheArchiveSaysSo) {
  AddCameraPreset("low");
  Start();
  // Its description file's name has 250 bytes, its camera files' more than 255.
  const std::string path = Choose(Car(std::string(240, 'l'), "Long", {"red"}));
  const std::string before = ReadWholeFile(path);
  // This makes the save write camera files. With the name pattern of tune/camera/coupe.campovcs,
  // the 240 letters give 12 + 240 + 9 = 261 bytes, over the limit of 255, while tune/ and .info
  // around them make 250.
  Pick(*form->comboBoxHoodCamera, 1);
  dialogs.Clear();

  form->buttonSaveCameras->click();
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Cannot save cameras settings in the AR archive.",
                                                       "A file of this save would get a name longer than the 255 "
                                                       "bytes that an AR archive can hold, so nothing was saved."}));
  EXPECT_EQ(dialogs.Boxes().back().type, mtError);
  EXPECT_TRUE(ReadWholeFile(path) == before);
}

TEST_F(MainWindow, TheFirstPaintjobStays) {
  Start();
  Choose(Car("cara", "A", {"red"}));
  form->buttonDelete->click();
  // This is the only box: with a single paintjob the removal is refused before the question is
  // asked.
  EXPECT_EQ(dialogs.Texts(),
            (std::vector<std::string>{"You cannot remove selected paintjob.\nThe car must contain at least one paintjob."}));
  EXPECT_EQ(form->listViewPaintjobs->ItemCount(), 1);
}

}  // namespace
