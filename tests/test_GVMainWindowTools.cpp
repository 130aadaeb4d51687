/*
 * Drives the tuning controls, camera list and mouse handling of GVMainWindowTools through real
 * widgets and checks the resulting state. The tuning tests follow a value from a text line in a
 * car's tune file to a track bar position and caption, then back into the file's lines and, in one
 * test, into a saved archive. They share one parameter table, whose row numbers also index the
 * tool's list of control groups. Controls must be created before a car is loaded, and loaded
 * before they are stored. The later tests need no car: they check up-down steps, camera names,
 * view changes during a drag, and the conditions under which input or painting is ignored.
 */
#include "app/GVMainWindowClasses.h"
#include "app/GVMainWindowTools.h"
#include "car/MechanicalTuning.h"
#include "rtl/StringList.h"
#include "rtl/Text.h"
#include "support/ArchiveFixture.h"
#include "support/DialogRecorder.h"
#include "support/SelectedCar.h"
#include "support/SeparatorScope.h"
#include "vcl/ExtCtrls.h"
#include "view/TOpenGLQXPanel.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace {

auto kTable = CreateMechanicalTuningTable();
// The values are indexes into kTable and tuneControls, so they must follow the table's row order.
enum Row { Mass = 0, SteeringLimit = 11, FrontBrake = 12, RearBrake = 13, WheelFact = 14 };

// The Qt application comes before the first widget.
struct QtApplication {
  QtApplication() { Application->Initialize(); }
};

// The panel and button passed to Create are fixture members, so they outlive the groups that a
// test holds in local variables.
class TuneControls : public ::testing::Test {
protected:
  TuneControls() { parent.SetBounds(0, 0, 600, 1200); }

  std::shared_ptr<MechanicalTuneControls> Create(Row row) {
    return MechanicalTuneControls::Create(&parent, kTable[row], &saveButton);
  }

  // Members are constructed in declaration order, so this one has to stay above the panel and the
  // button.
  const QtApplication application;
  const SeparatorScope separator{'.'};
  DialogRecorder dialogs;
  TPanel parent{nullptr};
  TButton saveButton{nullptr};
};

TEST_F(TuneControls, RangeAndStepsComeFromTheRow) {
  struct Case {
    Row row;
    int decimals, min, max, lineSize, pageSize;
    const char *minCaption, *maxCaption, *value;
  };
  // A position counts tenths of the last shown decimal: Mass 500 with no decimals is 5000, and
  // SteeringLimit 0.30 with two is 300. The start value is the minimum where the range lies above
  // zero, and zero for RearBrake, whose range spans it.
  const Case cases[] = {
      {Mass, 0, 5000, 50000, 100, 1000, "500", "5000", "500"},
      {SteeringLimit, 2, 300, 1000, 9, 90, "0.30", "1.00", "0.30"},
      {RearBrake, 2, -10000, 5000, 50, 500, "-10.00", "5.00", "0.00"},
  };
  for (const Case& c : cases) {
    // Disabled first, so that finding it enabled below shows that creating the group switched it
    // on.
    saveButton.SetEnabled(false);
    const auto group = Create(c.row);
    EXPECT_EQ(group->decimals, c.decimals) << c.row;
    EXPECT_EQ(group->trackBar->Min(), c.min) << c.row;
    EXPECT_EQ(group->trackBar->Max(), c.max) << c.row;
    EXPECT_EQ(group->trackBar->LineSize(), c.lineSize) << c.row;
    EXPECT_EQ(group->trackBar->PageSize(), c.pageSize) << c.row;
    EXPECT_EQ(group->trackBar->Frequency(), c.lineSize) << c.row;
    EXPECT_EQ(group->minLabel->Caption(), c.minCaption) << c.row;
    EXPECT_EQ(group->maxLabel->Caption(), c.maxCaption) << c.row;
    EXPECT_EQ(group->valueLabel->Caption(), c.value) << c.row;
    EXPECT_EQ(group->descriptionLabel->Caption(), kTable[c.row]->description) << c.row;
    EXPECT_TRUE(saveButton.Enabled()) << c.row;
  }
}

TEST_F(TuneControls, GroupsFillRowsAndStretchWithTheParent) {
  std::vector<std::shared_ptr<MechanicalTuneControls>> groups;
  // The same row may be created repeatedly. Sixteen groups of five controls give 80 children, and
  // at 70 pixels a group the last one starts at 15 * 70 = 1050.
  for (int i = 0; i < 16; ++i) groups.push_back(Create(Mass));
  EXPECT_EQ(parent.ControlCount(), 80);
  const auto& last = *groups.back();
  EXPECT_EQ(last.descriptionLabel->Top(), 1050 + 5);
  EXPECT_EQ(last.trackBar->Top(), 1050 + 20);
  EXPECT_EQ(last.valueLabel->Top(), 1050 + 45);
  EXPECT_EQ(last.maxLabel->Left() + last.maxLabel->Width(), 590);

  const int width = last.trackBar->Width();
  // The right-hand label keeps its 10 pixel margin, and the track bar and value label take up the
  // whole 100 pixels of growth.
  parent.SetWidth(700);
  EXPECT_EQ(last.maxLabel->Left() + last.maxLabel->Width(), 690);
  EXPECT_EQ(last.trackBar->Width(), width + 100);
  EXPECT_EQ(last.valueLabel->Width(), width + 100);

  // The vector holds the only reference, so this destroys the group and its five controls leave
  // the parent. The reference named last is invalid from here on.
  groups.pop_back();
  EXPECT_EQ(parent.ControlCount(), 75);
}

TEST_F(TuneControls, LoadAndStoreGoThroughTheTuneFile) {
  struct Case {
    Row row;
    const char* line;
    int position;
    const char* shown;
    const char* stored;  // the line written back
  };
  // 0.3456 becomes 345.6 and rounds to position 346, which is shown with two decimals as 0.35 but
  // stored as 0.346. The long stored digits are the nearest float printed to 15 significant
  // digits. Values beyond the range stop at its ends, so 1e30 gives Mass 5000.
  const Case cases[] = {
      {SteeringLimit, "SteeringLimit 0.35", 350, "0.35", "\tSteeringLimit\t0.349999994039536"},
      {SteeringLimit, "SteeringLimit 0.3456", 346, "0.35", "\tSteeringLimit\t0.345999985933304"},
      {Mass, "Mass 1234", 12340, "1234", "\tMass\t1234"},
      {Mass, "Mass 1e30", 50000, "5000", "\tMass\t5000"},
      {Mass, "Mass -1e30", 5000, "500", "\tMass\t500"},
  };
  for (const Case& c : cases) {
    SelectedCar car({{"tune/vehicle/coupe.vehcarsim", std::string(c.line) + "\r\n"}});
    ASSERT_TRUE(car.extracted);
    GVMainWindowTools tools;
    tools.CreateMechanicalTuneControls(&parent, kTable, &saveButton);
    tools.LoadMechanicalTuneControls(&car.details);
    const auto& group = *tools.tuneControls[c.row];
    EXPECT_EQ(group.trackBar->Position(), c.position) << c.line;
    EXPECT_EQ(group.valueLabel->Caption(), c.shown) << c.line;
    // Creating the controls enabled the button, so loading has to disable it again after moving
    // the track bars.
    EXPECT_FALSE(saveButton.Enabled()) << c.line;

    tools.StoreMechanicalTuneControls(&car.details);
    // The loaded files are keyed by the table's template path with XXX, not by the car's own path
    // in the archive.
    EXPECT_EQ((*car.details.tuneFiles.at("tune/vehicle/XXX.vehcarsim"))[0], c.stored) << c.line;
  }
}

TEST_F(TuneControls, OnlyParametersInTheTuneFilesCanBeMoved) {
  struct Case {
    const char* what;
    std::vector<FixtureEntry> files;
    std::set<int> movable;
  };
  // A single BrakeCoef line frees row 12 but leaves row 13 fixed.
  const Case cases[] = {
      {"no tune files", {}, {}},
      {"mass and the first brake line", {{"tune/vehicle/coupe.vehcarsim", "Mass 1200\r\nBrakeCoef 1\r\n"}},
       {Mass, FrontBrake}},
      {"the dashboard", {{"tune/coupe_dash.asNode", "WheelFact 2\r\n"}}, {WheelFact}},
  };
  // One set of controls serves all three cars, so a load must also disable rows that the previous
  // car enabled, such as Mass before the dashboard case.
  GVMainWindowTools tools;
  tools.CreateMechanicalTuneControls(&parent, kTable, &saveButton);
  for (const Case& c : cases) {
    SelectedCar car(c.files);
    tools.LoadMechanicalTuneControls(&car.details);
    for (int r = 0; r < static_cast<int>(kTable.size()); ++r)
      EXPECT_EQ(tools.tuneControls[r]->trackBar->Enabled(), c.movable.count(r) != 0) << c.what << " row " << r;
  }
}

// units / 10^digits, written exactly: FixedText(-745, 2) is "-7.45".
std::string FixedText(long long units, int digits) {
  std::string text = std::to_string(std::llabs(units));
  if (digits > 0) {
    // Pads with zeros until one digit stands before the point: 5 with two digits becomes 005 and
    // then 0.05. The sign is added last so that it doesn't count as a digit.
    text.insert(0, static_cast<size_t>(std::max(0, digits + 1 - static_cast<int>(text.size()))), '0');
    text.insert(text.size() - static_cast<size_t>(digits), ".");
  }
  return (units < 0 ? "-" : "") + text;
}

// Parsing with from_chars doesn't depend on the locale, and text that holds no number gives 0.
float FloatOf(const std::string& text) {
  float value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The template must contain XXX, otherwise replace throws for a position past the end.
std::string PathOf(const MechanicalTuning& row) {
  std::string path = row.fileTemplate;
  return path.replace(path.find("XXX"), 3, "coupe");
}

TEST_F(TuneControls, UntouchedValuesSurviveASave) {
  GVMainWindowTools tools;
  tools.CreateMechanicalTuneControls(&parent, kTable, &saveButton);
  // Every row at a quarter, half and three quarters of its range: on its
  // step, and six tenths of a position above it, where the next position
  // is the nearest.
  for (const int quarter : {1, 2, 3}) {
    for (const bool onStep : {true, false}) {
      std::map<std::string, std::string> files;  // archive path -> text
      std::vector<std::string> texts;
      std::vector<int> positions;
      for (size_t r = 0; r < kTable.size(); ++r) {
        const MechanicalTuning& row = *kTable[r];
        const int decimals = tools.tuneControls[r]->decimals;
        const long long scale = PowerPlusOne(10, static_cast<unsigned>(decimals));
        const long long first = std::llround(scale * static_cast<double>(row.minValue));
        const long long step = std::llround(scale * static_cast<double>(row.step));
        const long long steps = (std::llround(scale * static_cast<double>(row.maxValue)) - first) / step;
        // The integer division comes before the multiplication, so the result stays on a step. For
        // Mass with steps of 100 positions, 450 steps give 450 * 1 / 4 = 112 and position 5000 +
        // 11200 = 16200.
        const long long position = first + steps * quarter / 4 * step;
        // Position 16200 is written as 1620 on the step and as 1620.06 above it, which is 16200.6
        // positions. Dropping the last digit for the first form relies on on-step positions being
        // multiples of ten.
        texts.push_back(onStep ? FixedText(position / 10, decimals) : FixedText(position * 10 + 6, decimals + 2));
        // The offset points upwards for negative values too: -6250 becomes -6249.4, whose nearest
        // position is -6249.
        positions.push_back(static_cast<int>(onStep ? position : position + 1));
        // Rows that share a file are appended in table order, and the check after saving reads the
        // lines back in that same order.
        files[PathOf(row)] += row.name + " " + texts.back() + "\r\n";
      }
      std::vector<FixtureEntry> entries;
      for (const auto& [path, text] : files) entries.push_back({path, text});
      SelectedCar car(entries);
      tools.LoadMechanicalTuneControls(&car.details);
      tools.StoreMechanicalTuneControls(&car.details);
      ASSERT_TRUE(car.details.SaveMechanicalTuning(car.archive));

      const auto saved = ReadArchiveEntries(car.Path());
      std::map<std::string, int> linesRead;  // per file
      for (size_t r = 0; r < kTable.size(); ++r) {
        const MechanicalTuning& row = *kTable[r];
        EXPECT_EQ(tools.tuneControls[r]->trackBar->Position(), positions[r]) << row.name << " " << texts[r];
        const std::string path = PathOf(row);
        TStringList lines;
        lines.SetText(saved.at(AnsiLowerCase(path)));
        // Lines are matched by their order within the file rather than by name, with a separate
        // counter for each path.
        const std::string line = lines[linesRead[path]++];
        const std::string written = line.substr(line.rfind('\t') + 1);
        // Off the step the value is rounded to a position, so only the position is compared. On
        // the step the text may differ, as 0.35 and 0.349999994039536 do, but both must parse to
        // the same float.
        if (onStep) {
          EXPECT_EQ(FloatOf(written), FloatOf(texts[r])) << row.name << " " << texts[r] << " saved as " << written;
        }
      }
    }
  }
}

TEST(UpDownStep, PlainClicksAndPosition) {
  Application->Initialize();
  TUpDown upDown(nullptr);
  GVMainWindowTools tools;
  for (const auto& [position, step] : {std::pair{1, 0.1f}, {-1, -0.1f}, {0, 0.0f}}) {
    upDown.SetPosition(position);
    EXPECT_FLOAT_EQ(tools.GetUpDownStep(&upDown), step) << position;
    // Reading the step also returns the control to zero, so the next click again counts as a
    // single step of 0.1.
    EXPECT_EQ(upDown.Position(), 0);
  }
}

TEST(CameraComboBox, InstalledThenThePresets) {
  Application->Initialize();
  TComboBox comboBox(nullptr);
  comboBox.AddItem("old");
  GVMainWindowTools tools;
  auto names = std::make_shared<TStringList>();
  tools.FillCameraComboBox(&comboBox, names);
  EXPECT_EQ(comboBox.ItemCount(), 1);
  EXPECT_EQ(comboBox.Item(0), "installed");
  names->Add("low");
  names->Add("high");
  // The second fill replaces the list instead of extending it, so there are three items and the
  // first is selected.
  tools.FillCameraComboBox(&comboBox, names);
  EXPECT_EQ(comboBox.ItemCount(), 3);
  EXPECT_EQ(comboBox.Item(2), "high");
  EXPECT_EQ(comboBox.ItemIndex(), 0);
}

// --- mouse drags on the view ---

// rotX, rotY, trX, trY, trZ, offX, offY, offZ
using View = std::array<float, 8>;

// The order of the fields must match the columns of the expected changes in the cases below.
View ViewOf(const COpenGL& gl) { return {gl.rotX, gl.rotY, gl.trX, gl.trY, gl.trZ, gl.offX, gl.offY, gl.offZ}; }

TEST(MouseDrag, TheFirstRuleThatHoldsApplies) {
  struct Case {
    const char* what;
    TShiftState held;
    int dx, dy;
    View moved;  // the change
  };
  // Left drags turn by half of dy, cut towards zero, so 5 gives 2 and -5 gives -2, and by the
  // whole of dx. Right drags move 0.1 per pixel, the other moving drags 0.01. Ctrl with left wins
  // over left with right, which is why ctrl with both buttons changes the offsets and not the
  // translation.
  const Case cases[] = {
      {"left", ssLeft, 3, 5, {2, 3, 0, 0, 0, 0, 0, 0}},
      {"left back", ssLeft, -3, -5, {-2, -3, 0, 0, 0, 0, 0, 0}},
      {"right", ssRight, 0, 10, {0, 0, 0, 0, 1, 0, 0, 0}},
      {"both", ssLeft | ssRight, 10, 20, {0, 0, 0.1f, -0.2f, 0, 0, 0, 0}},
      {"ctrl left", ssCtrl | ssLeft, 10, 20, {0, 0, 0, 0, 0, -0.1f, 0, -0.2f}},
      {"ctrl both", ssCtrl | ssLeft | ssRight | ssShift, 10, 20, {0, 0, 0, 0, 0, -0.1f, 0, -0.2f}},
      {"ctrl right", ssCtrl | ssRight, 10, 20, {0, 0, 0, 0, 0, 0, -0.2f, 0}},
      {"middle", ssMiddle | ssShift | ssAlt, 10, 20, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  Application->Initialize();
  TOpenGLQXPanel panel(nullptr);
  for (const Case& c : cases) {
    GVMainWindowTools tools;
    tools.openGL.ResetView();
    tools.glPanel = &panel;
    // Changes are measured against this snapshot, so the test doesn't depend on the values that
    // ResetView sets.
    const View before = ViewOf(tools.openGL);
    tools.MouseDown(100, 100);
    tools.MouseMove(100 + c.dx, 100 + c.dy, c.held);
    const View after = ViewOf(tools.openGL);
    for (size_t i = 0; i < before.size(); ++i)
      EXPECT_NEAR(after[i] - before[i], c.moved[i], 1e-5) << c.what << " field " << i;
    // The last position follows the mouse even when no rule applies, as in the middle button case.
    EXPECT_EQ(tools.lastMouseX, 100 + c.dx) << c.what;
    EXPECT_EQ(tools.lastMouseY, 100 + c.dy) << c.what;
  }
}

TEST(MouseDrag, NothingWithoutPressOrPanel) {
  Application->Initialize();
  TOpenGLQXPanel panel(nullptr);
  GVMainWindowTools tools;
  // Each move below fails a different condition: the first has a press but no panel, the second a
  // panel but no press. If either were handled, the last position would no longer be 10.
  tools.MouseDown(10, 10);
  tools.MouseMove(20, 20, ssLeft);  // before the panel's init
  tools.glPanel = &panel;
  tools.mouseDown = false;          // the release
  tools.MouseMove(30, 30, ssLeft);
  EXPECT_EQ(tools.lastMouseX, 10);
  EXPECT_EQ(tools.lastMouseY, 10);
  EXPECT_EQ(tools.openGL.rotY, 0.0f);
}

TEST(PaintModel, NothingWhileUpdating) {
  Application->Initialize();
  GVMainWindowTools tools;
  tools.updating = true;
  // There is no assertion: the test passes if the updating flag makes the call return before it
  // uses the model.
  tools.PaintModel(nullptr);  // would draw through a missing model
}

}  // namespace
