/*
 * Drives the core object without its main window: it analyses archives, lists and selects cars,
 * saves cameras, removes paintjobs, switches textures and keeps the last directory. Most tests
 * write a real archive into a temporary directory, let the core analyse it, and then compare the
 * core's public fields, the archive read back from disk, and the recorded dialogs and progress
 * steps. A car can be selected once an archive has been analysed, and saving cameras or removing a
 * paintjob works on the selected car. Tables of cases often reuse one core object, so state left
 * by one case would show up in the next.
 */
#include "app/GVSystem.h"
#include "rtl/Files.h"
#include "support/ArchiveFixture.h"
#include "support/CarEntries.h"
#include "support/DialogRecorder.h"
#include "support/MemoryStream.h"
#include "support/ProgressRecorder.h"
#include "support/TempDir.h"
#include "view/OpenGL.h"
#include "vcl/Application.h"

#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace {

using Entries = std::vector<FixtureEntry>;

class Core : public ::testing::Test {
protected:
  // Sets up by hand what the tests need instead of calling Init, which would point appDir at the
  // program's own directory. Here Garvel.ini is read and written in the temporary directory, and
  // the camera presets stay empty until a test adds some.
  void SetUp() override {
    Application->Initialize();
    core.appDir = dir.Path();
    core.mechanicalTunings = CreateMechanicalTuningTable();
  }

  // Writes the archive "cars.ar" and analyses it.
  std::string Open(const Entries& entries) {
    const std::string path = dir.File("cars.ar");
    WriteArchive(path, entries);
    // A fatal ASSERT needs a function returning void, so a failure here is reported and the test
    // runs on. Repeated calls overwrite the same path, which lets a loop of cases replace the
    // archive under one core object.
    EXPECT_TRUE(core.AnalyzeARFile(path));
    return path;
  }

  // "description:baseName" of every car, in list order.
  std::vector<std::string> Cars() const {
    std::vector<std::string> cars;
    for (const auto& car : core.cars) cars.push_back(car->description + ":" + car->baseName);
    return cars;
  }

  // Members are destroyed in reverse order, so the core goes while the directory with its archive
  // and the dialog recorder still exist.
  TempDir dir;
  DialogRecorder dialogs;
  GVSystem core;
};

// --- car list ---

TEST_F(Core, CarListKeepsTheFirstOfABaseNameAndSortsByBytes) {
  struct Case {
    const char* what;
    Entries entries;
    std::vector<std::string> cars;
  };
  // Entries stand in directory order, the expected cars in list order. 0xE9 sorts after "beta"
  // only if bytes compare as unsigned. A repeated base name is noticed only up to the place where
  // the new car would go: with K:kay and M:abc listed, A:abc belongs before K:kay, so M:abc is not
  // reached and both stay. A car needs a Description line, even an empty one, and the .info ending
  // in any case; the folder does not matter.
  const Case cases[] = {
      {"unsigned byte order",
       {{"tune/b.info", InfoFile("beta")}, {"tune/e.info", InfoFile("\xE9t\xE9")},
        {"tune/c.info", InfoFile("Alpha")}, {"tune/d.info", InfoFile("alpha")}},
       {"Alpha:c", "alpha:d", "beta:b", "\xE9t\xE9:e"}},
      {"equal descriptions stay in directory order",
       {{"tune/y.info", InfoFile("Same")}, {"tune/x.info", InfoFile("Same")}},
       {"Same:y", "Same:x"}},
      {"same base name, later description",
       {{"tune/abc.info", InfoFile("B")}, {"extra/abc.info", InfoFile("C")}}, {"B:abc"}},
      {"same base name, earlier description",
       {{"tune/abc.info", InfoFile("B")}, {"extra/abc.info", InfoFile("A")}}, {"B:abc"}},
      {"same base name behind the insertion point",
       {{"tune/abc.info", InfoFile("M")}, {"tune/kay.info", InfoFile("K")}, {"extra/abc.info", InfoFile("A")}},
       {"A:abc", "K:kay", "M:abc"}},
      {"what makes a car",
       {{".info", InfoFile("Nameless")}, {"tune/Up.INFO", InfoFile("Upper")},
        {"tune/plain.info", "Colors=red\r\n"}, {"tune/notes.txt", InfoFile("Notes")},
        {"tune/empty.info", InfoFile("")}},
       {":empty", "Nameless:", "Upper:up"}},
  };
  for (const Case& c : cases) {
    // The same core analyses every case, so cars of the previous archive must be replaced, not
    // added to.
    Open(c.entries);
    EXPECT_EQ(Cars(), c.cars) << c.what;
    EXPECT_EQ(core.GetCarNames()->Count(), static_cast<int>(c.cars.size())) << c.what;
  }
}

TEST_F(Core, CarNamesAreTheDescriptionsInListOrder) {
  Open({{"tune/b.info", InfoFile("beta")}, {"tune/a.info", InfoFile("alpha")}});
  // Stored as beta, alpha but listed as alpha, beta: the names follow core.cars, so a name's
  // position is the index SelectCar takes.
  EXPECT_EQ(core.GetCarNames()->Text(), "alpha\r\nbeta\r\n");
}

TEST_F(Core, ArchiveThatCannotBeOpenedLeavesNoCars) {
  struct Case {
    const char* what;
    const char* file;
  };
  const Case cases[] = {{"missing file", nullptr}, {"DAVE file", "DAVE and the rest"}};
  for (const Case& c : cases) {
    // Fills the list first, so that finding it empty afterwards shows that the failed analysis
    // cleared it.
    Open({{"tune/a.info", InfoFile("A")}});
    const std::string path = dir.File("other.ar");
    std::filesystem::remove(path);
    if (c.file != nullptr) WriteWholeFile(path, c.file);

    EXPECT_FALSE(core.AnalyzeARFile(path)) << c.what;
    EXPECT_TRUE(core.cars.empty()) << c.what;
    EXPECT_EQ(core.currentCar, -1) << c.what;
    EXPECT_EQ(core.loadedPaintjob, -1) << c.what;
    // The progress window has to be closed on the failing path as well.
    EXPECT_EQ(GaugeWindowsLeft(), 0) << c.what;
  }
}

TEST_F(Core, EmptyNameEmptiesTheListWithoutProgressWindow) {
  const std::string path = Open({{"tune/a.info", InfoFile("A")}});
  // Created after Open, so it records the steps of the call with the empty name alone.
  const ProgressRecorder progress;

  EXPECT_TRUE(core.AnalyzeARFile(""));
  EXPECT_TRUE(core.cars.empty());
  EXPECT_EQ(core.currentCar, -1);
  EXPECT_EQ(core.loadedPaintjob, -1);
  // The cars are dropped, but the archive object keeps the name of the file opened before.
  EXPECT_EQ(core.archive.FileName, path);
  EXPECT_TRUE(progress.Steps().empty());
}

TEST_F(Core, AnalysisStepsThroughTheDirectory) {
  const ProgressRecorder progress;
  Open({{"tune/a.info", InfoFile("A")}, {"tune/b.info", InfoFile("B")}, {"geometry/a.pkg", "x"}});

  const std::string caption = "Analyzing the AR file...";
  // Each step is caption, maximum, position. The window opens with a maximum of 10; with three
  // entries in the directory the maximum becomes 5 and the position moves from 2 to 4, one step
  // per entry. The .pkg entry counts although it makes no car.
  const std::vector<ProgressStep> steps = {{caption, 10, 1}, {caption, 5, 2}, {caption, 5, 3}, {caption, 5, 4}};
  EXPECT_EQ(progress.Steps(), steps);
  EXPECT_EQ(GaugeWindowsLeft(), 0);
}

TEST_F(Core, AnalysisIsNotEnteredAgainWhileItRuns) {
  const std::string other = dir.File("other.ar");
  WriteArchive(other, {{"tune/z.info", InfoFile("Z")}});
  bool nested = true;
  // The timer fires as soon as events are handled, which happens inside Open while the analysis
  // shows its progress, so this call arrives nested. The flag starts as true, so a timer that
  // never fired would fail the test too.
  QTimer::singleShot(0, [&] { nested = core.AnalyzeARFile(other); });

  Open({{"tune/a.info", InfoFile("A")}});
  EXPECT_FALSE(nested);
  // The refused call must not have touched the list that the outer analysis was building.
  EXPECT_EQ(Cars(), std::vector<std::string>{"A:a"});
}

TEST_F(Core, PaintjobsAreTheCarsOwnListOrOneSharedEmptyList) {
  Open({{"tune/a.info", InfoFile("A", {"red", "blue"})}});
  // Compares pointers: the car's own list is returned, not a copy, so a change made through it
  // reaches the car.
  EXPECT_EQ(core.GetCarPaintjobs(0), core.cars[0]->colors);
  EXPECT_EQ(core.GetCarPaintjobs(0)->Count(), 2);

  // Index 1 is the first past the only car, and -1 as unsigned is the largest index there is. Both
  // give the same empty list, never null.
  const auto beyond = core.GetCarPaintjobs(1);
  EXPECT_EQ(beyond->Count(), 0);
  EXPECT_EQ(core.GetCarPaintjobs(static_cast<unsigned>(-1)), beyond);
}

// --- settings file ---

TEST_F(Core, LastDirectoryNeedsOneLineNamingADirectory) {
  const std::string there = dir.File("there");
  const std::string blank = dir.File("blank ");
  std::filesystem::create_directory(there);
  std::filesystem::create_directory(blank);
  struct Case {
    const char* what;
    const char* text;  // nullptr: no settings file
    std::string expected;
  };
  // Anything but exactly one line naming an existing directory falls back to appDir. The line is
  // taken without trimming: "there " does not find "there", while "blank " finds the directory
  // whose name really ends in a blank.
  const Case cases[] = {
      {"no file", nullptr, core.appDir},
      {"empty file", "", core.appDir},
      {"one directory", "@there\r\n", there},
      {"two lines", "@there\r\n@there\r\n", core.appDir},
      {"deleted directory", "@gone\r\n", core.appDir},
      {"directory and a blank", "@there \r\n", core.appDir},
      {"directory whose name ends in a blank", "@blank \r\n", blank},
  };
  const std::string settings = dir.File("Garvel.ini");
  for (const Case& c : cases) {
    std::filesystem::remove(settings);
    if (c.text != nullptr) {
      std::string text = c.text;
      // '@' stands for the temporary directory, whose path is known only at run time; "@there"
      // becomes that path followed by "there".
      for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir.Path());
      WriteWholeFile(settings, text);
    }
    EXPECT_EQ(core.LoadLastDirectory(), c.expected) << c.what;
  }
}

TEST_F(Core, LastDirectoryIsSavedAsOneLine) {
  core.SaveLastDirectory("/home/user/cars");
  EXPECT_EQ(ReadWholeFile(dir.File("Garvel.ini")), "/home/user/cars\r\n");
}

TEST_F(Core, UnwritableProgramDirectoryWritesAndShowsNothing) {
  // Two ways for the write to fail: /proc/ exists but takes no new files, even from root, and the
  // other directory does not exist.
  for (const std::string& appDir : {std::string("/proc/"), dir.File("missing/")}) {
    core.appDir = appDir;
    EXPECT_NO_THROW(core.SaveLastDirectory(dir.Path())) << appDir;
    EXPECT_FALSE(FileExists(appDir + "Garvel.ini")) << appDir;
  }
  EXPECT_TRUE(dialogs.Boxes().empty());
}

// --- start-up and car selection ---

TEST(CoreInit, ProgramDirectoryPresetsAndTuningTable) {
  const std::string programDir = ExtractFilePath(ExecutablePath());
  const std::string presets = programDir + "data/cameras/";
  // Clears what an interrupted run may have left, since an extra .txt file would count as one more
  // preset.
  std::filesystem::remove_all(programDir + "data");
  std::filesystem::create_directories(presets);
  WriteWholeFile(presets + "hood.txt", "hood view\n");
  WriteWholeFile(presets + "far.txt", "far view\r\nline 2");
  WriteWholeFile(presets + "notes.doc", "no preset");
  GVSystem core;
  core.Init();
  // Removed before the checks, so a failing one leaves no files behind; the presets are in memory
  // by now.
  std::filesystem::remove_all(programDir + "data");

  EXPECT_EQ(core.appDir, programDir);
  EXPECT_EQ(core.appDir.back(), '/');
  std::map<std::string, std::string> loaded;  // the folder search gives no order
  for (const auto& preset : core.cameraSettings) loaded[preset->name] = preset->lines->Text();
  // The preset's name is the file name without .txt. Lines ending in LF, and a last line without
  // an ending, both come out with CR LF.
  EXPECT_EQ(loaded, (std::map<std::string, std::string>{{"far", "far view\r\nline 2\r\n"}, {"hood", "hood view\r\n"}}));
  EXPECT_EQ(core.mechanicalTunings.size(), 15u);
  EXPECT_EQ(core.GetMechanicalTuningFiles()->Text(), "tune/XXX_dash.asNode\r\ntune/vehicle/XXX.vehcarsim\r\n");
}

// The paintjob names differ in case from the texture suffixes, Red against coupe_red. The camera
// entries are tied to the car by its base name: coupe, coupe_near and coupe_far.
const Entries kCoupe = {
    {"tune/coupe.info", InfoFile("Coupe", {"Red", "Blue"})},
    {"geometry/coupe.pkg", PaintedGeometry({"coupe_red", "coupe_blue"})},
    {"tune/vehicle/coupe.vehcarsim", "Mass 1200\r\n"},
    {"tune/camera/coupe.campovcs", "hood\r\n"},
    {"tune/camera/coupe_near.camtrackcs", "near\r\n"},
    {"tune/camera/coupe_far.camtrackcs", "far\r\n"},
};

TEST_F(Core, SelectingACarExtractsItOnce) {
  Open(kCoupe);
  ASSERT_EQ(core.currentCar, -1);
  ASSERT_TRUE(core.SelectCar(0));
  EXPECT_EQ(core.currentCar, 0);
  // Selecting a car loads no textures yet; -1 makes the next ExtractTextures do its work whatever
  // paintjob is asked for.
  EXPECT_EQ(core.loadedPaintjob, -1);
  EXPECT_EQ(core.carDetails.model.meshes.Count(), 1);
  // Tuning files are kept under the table's pattern, with XXX in place of the base name coupe.
  EXPECT_EQ(core.carDetails.tuneFiles.count("tune/vehicle/XXX.vehcarsim"), 1u);

  // Again: nothing is extracted and the loaded paintjob stays.
  core.loadedPaintjob = 1;
  // Empties the details as a probe: a second extraction would bring the mesh back, so a count of 0
  // below shows that SelectCar returned early.
  core.carDetails.Clear();
  const ProgressRecorder progress;
  EXPECT_TRUE(core.SelectCar(0));
  EXPECT_EQ(core.carDetails.model.meshes.Count(), 0);
  EXPECT_EQ(core.loadedPaintjob, 1);
  EXPECT_TRUE(progress.Steps().empty());
}

TEST_F(Core, CarNamedWithAnAnsiCapitalIsListedAndLoadsWithItsTextures) {
  // The directory lower-cases A to Z only, so the name keeps its 0xC9.
  Open({{"Tune/\xC9Lan.INFO", InfoFile("\xC9lan GT", {"Red"})},
        {"GEOMETRY/\xC9lan.pkg", PaintedGeometry({"\xC9lan_Red"})},
        {"tune/vehicle/\xC9LAN.vehcarsim", "Mass 1200\r\n"},
        {"texture/\xC9lan_red.tex", "red"}});
  ASSERT_EQ(Cars(), std::vector<std::string>{"\xC9lan GT:\xC9lan"});

  ASSERT_TRUE(core.SelectCar(0));
  EXPECT_EQ(core.carDetails.model.meshes.Count(), 1);
  EXPECT_EQ(core.carDetails.tuneFiles.count("tune/vehicle/XXX.vehcarsim"), 1u);
  EXPECT_TRUE(dialogs.Boxes().empty());

  const std::shared_ptr<TStringList> names = core.carDetails.model.GetTextureNames();
  // Lower-cases the names in the list itself, so it has to run before the entry name is built from
  // names[0] below.
  const auto image = core.ExtractTextureFiles(names);
  ASSERT_EQ(names->Count(), 1);
  EXPECT_EQ(BytesOf(*ARArchive::ExtractFromZip(image, "texture/" + (*names)[0] + ".tex")), "red");
}

TEST_F(Core, SelectionRefusesAnIndexOutsideTheCars) {
  Open(kCoupe);
  ASSERT_TRUE(core.SelectCar(0));
  core.loadedPaintjob = 1;
  // 1 is the first index past the single car, and -1 is the value currentCar has when no car is
  // selected.
  for (int index : {1, -1, 7}) {
    EXPECT_FALSE(core.SelectCar(index)) << index;
    EXPECT_EQ(core.currentCar, 0) << index;
    EXPECT_EQ(core.loadedPaintjob, 1) << index;
  }
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(Core, CameraIndicesChoosePresetsOrKeepTheInstalledFile) {
  struct Case {
    int hood, nearCamera, farCamera;
    std::string hoodFile, nearFile, farFile;
  };
  // With three presets the valid indices are 0 to 2, so -1 and 3 both keep the installed file. The
  // last row mixes the two: hood and far are replaced, near stays.
  const Case cases[] = {
      {-1, -1, -1, "hood\r\n", "near\r\n", "far\r\n"},
      {3, -1, 3, "hood\r\n", "near\r\n", "far\r\n"},  // 3: the number of presets
      {0, -1, 2, "preset 0\r\n", "near\r\n", "preset 2\r\n"},
  };
  for (int i = 0; i < 3; ++i) {
    auto preset = std::make_shared<CameraSetting>();
    preset->name = "preset " + std::to_string(i);
    preset->lines = std::make_shared<TStringList>();
    preset->lines->Add(preset->name);
    core.cameraSettings.push_back(preset);
  }
  for (const Case& c : cases) {
    // Each case starts from a fresh archive, because the one before may have put presets into it.
    const std::string path = Open(kCoupe);
    ASSERT_TRUE(core.SelectCar(0));
    const std::string before = ReadWholeFile(path);

    EXPECT_TRUE(core.SaveCameraSettings(c.hood, c.nearCamera, c.farCamera));
    const auto entries = ReadArchiveEntries(path);
    EXPECT_EQ(entries.at("tune/camera/coupe.campovcs"), c.hoodFile);
    EXPECT_EQ(entries.at("tune/camera/coupe_near.camtrackcs"), c.nearFile);
    EXPECT_EQ(entries.at("tune/camera/coupe_far.camtrackcs"), c.farFile);
    // In these rows the hood index alone tells whether any preset is chosen: where it is -1 or 3,
    // the other two name none either, and the archive must stay the same byte for byte.
    if (c.hood < 0 || c.hood == 3) {
      EXPECT_EQ(ReadWholeFile(path), before) << "rewritten without a preset";
    }
    EXPECT_TRUE(UnzipTestPasses(path));
  }
}

// --- paintjob removal ---

TEST_F(Core, RemovingTheLastPaintjobDeletesItsTexturesInEveryCar) {
  // Blue is the last colour and its textures end in _blue. Entries under texture/ and jpg/ whose
  // names end in _blue or _blue_dmg go, whatever the car or subfolder; five of the ten remain.
  // _blueline is a different suffix, and geometry/ is not searched.
  const std::string path = Open({
      {"tune/cara.info", "Description=Car A\r\nColors=Red|Blue\r\nMore=1\r\n"},
      {"geometry/cara.pkg", PaintedGeometry({"cara_red", "cara_blue"})},
      {"texture/cara_red.tex", "red"},
      {"texture/cara_blue.tex", "blue"},
      {"jpg/cara_blue.jpg", "blue"},
      {"jpg/cara_blue_dmg.jpg", "damage"},
      {"texture/carb_blue.tex", "another car"},
      {"texture/deep/carb_blue.tga", "any folder"},
      {"texture/carb_blueline.tex", "other suffix"},
      {"geometry/cara_blue.tex", "not a texture folder"},
  });
  ASSERT_TRUE(core.SelectCar(0));
  const ProgressRecorder progress;

  EXPECT_TRUE(core.RemoveLastPaintjob());
  std::vector<std::string> names;
  const auto entries = ReadArchiveEntries(path);
  for (const auto& [name, data] : entries) names.push_back(name);
  // In byte order, as ReadArchiveEntries yields the names, not in the order they were written.
  const std::vector<std::string> kept = {"geometry/cara.pkg", "geometry/cara_blue.tex", "texture/cara_red.tex",
                                         "texture/carb_blueline.tex", "tune/cara.info"};
  EXPECT_EQ(names, kept);
  EXPECT_EQ(entries.at("tune/cara.info"), "Description=Car A\r\nColors=Red\r\nMore=1\r\n");
  EXPECT_EQ(core.cars[0]->colors->Text(), "Red\r\n");
  EXPECT_EQ(core.currentCar, 0);
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(progress.Progress(), (std::vector<int>{1, 2, 4, 5}));
  EXPECT_EQ(GaugeWindowsLeft(), 0);
  EXPECT_TRUE(UnzipTestPasses(path));
}

TEST_F(Core, PaintjobWithoutSuffixIsNotRemoved) {
  struct Case {
    const char* what;
    std::string info;
    std::vector<std::string> paintjobTextures;
  };
  // Removal needs both a colour to drop and a paintjob texture that gives its suffix; each row
  // lacks one of them.
  const Case cases[] = {
      {"no colours", InfoFile("Car A"), {"cara_red", "cara_blue"}},
      {"no suffix found", InfoFile("Car A", {"Red", "Blue"}), {"cara_red"}},
  };
  for (const Case& c : cases) {
    const std::string path = Open({{"tune/cara.info", c.info},
                                   {"geometry/cara.pkg", PaintedGeometry(c.paintjobTextures)},
                                   {"texture/cara_red.tex", "red"}});
    ASSERT_TRUE(core.SelectCar(0)) << c.what;
    const std::string before = ReadWholeFile(path);
    const int colours = core.cars[0]->colors->Count();

    EXPECT_FALSE(core.RemoveLastPaintjob()) << c.what;
    // A refused removal deselects the car although archive and colours are unchanged, so the car
    // must be selected again before further work on it.
    EXPECT_EQ(core.currentCar, -1) << c.what;
    EXPECT_EQ(ReadWholeFile(path), before) << c.what;
    EXPECT_EQ(core.cars[0]->colors->Count(), colours) << c.what;
    EXPECT_EQ(GaugeWindowsLeft(), 0) << c.what;
  }
  // With no car selected there is nothing to remove.
  EXPECT_FALSE(core.RemoveLastPaintjob());
}

// --- paintjob textures ---

// A material named after its texture, with a texture name per paintjob.
void AddMaterial(C3DModel& model, const std::string& texture, const std::vector<std::string>& paintjobs) {
  // The position in variantTextures is the paintjob number. An empty list, as for Glass, makes a
  // material that keeps its texture in every paintjob.
  auto* material = new CMaterial;
  material->name = material->textureName = texture;
  for (const std::string& name : paintjobs) material->variantTextures.Add(new std::string(name));
  model.materials.Add(material);
}

TEST_F(Core, PaintjobSwitchesTheMaterialsThatHaveIt) {
  Open({{"tune/a.info", InfoFile("A")}});
  C3DModel& model = core.carDetails.model;
  AddMaterial(model, "Body_Red", {"Body_Red", "Body_Blue"});
  AddMaterial(model, "Glass", {});
  AddMaterial(model, "Rim_Red", {"Rim_Red", "Rim_Blue", "Rim_Gold"});
  COpenGL renderer;  // nothing is found, so nothing is uploaded

  struct Case {
    unsigned paintjob;
    std::string names;
  };
  // Paintjob 2 comes first: only the rim has a third name, so the body keeps the Body_Red it
  // started with. After paintjob 1 it would have kept Body_Blue instead.
  const Case cases[] = {
      {2, "body_red\r\nglass\r\nrim_gold\r\n"},
      {1, "body_blue\r\nglass\r\nrim_blue\r\n"},
      {0, "body_red\r\nglass\r\nrim_red\r\n"},
  };
  for (const Case& c : cases) {
    const ProgressRecorder progress;
    EXPECT_TRUE(core.ExtractTextures(c.paintjob, &renderer));
    EXPECT_EQ(core.loadedPaintjob, static_cast<int>(c.paintjob));
    EXPECT_EQ(model.GetTextureNames()->Text(), c.names) << c.paintjob;
    EXPECT_EQ(progress.Progress(), (std::vector<int>{1, 2, 3, 4})) << c.paintjob;
    EXPECT_EQ(progress.Steps().back().maxValue, 5) << c.paintjob;
  }

  // The loaded paintjob again: no window, no change.
  model.materials.Item(0)->textureName = "Changed";
  const ProgressRecorder progress;
  EXPECT_TRUE(core.ExtractTextures(0, &renderer));
  // Switching again would have restored Body_Red from the variants, so the altered name shows that
  // the call returned early.
  EXPECT_EQ(model.materials.Item(0)->textureName, "Changed");
  EXPECT_TRUE(progress.Steps().empty());
}

// --- texture entries ---

TEST_F(Core, TextureEntriesOfTheWantedNames) {
  Open({
      {"texture/body.tex", "1"},
      {"texture/body-0001.tex", "2"},
      {"texture/body-0002.tex", "3"},
      {"texture/body_dmg.tex", "4"},
      {"jpg/body-00.jpg", "5"},
      {"jpg/body.jpg", "6"},
      {"geometry/body.tex", "7"},
      {"texture/body.txt", "8"},
      {"texture/seat_night.tex", "9"},
      {"texture/glass_fa.tga", "10"},
      {"texture/other.tex", "11"},
      {"texture/.tex", "12"},
  });
  auto names = std::make_shared<TStringList>();
  // The last two real names are wanted exactly as stored, yet their endings _night and _fa keep
  // them out. The empty name matches texture/.tex.
  for (const char* name : {"Body", "SEAT_NIGHT", "glass_fa", ""}) names->Add(name);

  const auto image = core.ExtractTextureFiles(names);
  EXPECT_EQ(names->Text(), "body\r\nseat_night\r\nglass_fa\r\n\r\n");
  // The stream is rewound, so a reader can start at once.
  EXPECT_EQ(image->Position(), 0);
  std::vector<std::string> extracted;
  WriteWholeFile(dir.File("image.zip"), BytesOf(*image));
  for (const auto& [name, data] : ReadArchiveEntries(dir.File("image.zip"))) extracted.push_back(name);
  // For "body" the plain name and -0001 are taken; -0002, -00, _dmg and the .txt file are not. The
  // folder is not checked here, so geometry/body.tex comes along.
  const std::vector<std::string> expected = {"geometry/body.tex", "jpg/body.jpg", "texture/.tex",
                                             "texture/body-0001.tex", "texture/body.tex"};
  EXPECT_EQ(extracted, expected);
}

}  // namespace
