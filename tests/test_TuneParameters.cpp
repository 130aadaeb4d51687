/*
 * Drives the mechanical tuning of a selected car through its whole path: tune files are read from
 * the car's archive into line lists, table rows are looked up and edited in those lists, and a
 * save merges the lists back into the archive. Each test builds a SelectedCar from in-memory file
 * contents, acts on its details, then checks the lists or reopens the archive. Tests that parse or
 * print numbers mostly repeat under a point and a comma separator, because the file text must not
 * depend on the locale.
 */
#include "car/MechanicalTuning.h"
#include "rtl/Exceptions.h"
#include "rtl/Text.h"
#include "support/DialogRecorder.h"
#include "support/ProgressRecorder.h"
#include "support/SelectedCar.h"
#include "support/SeparatorScope.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

const auto kTable = CreateMechanicalTuningTable();
// Positions in kTable, so a change to the table's order must be repeated here. FrontBrake and
// RearBrake share the name BrakeCoef in the file and differ only in which occurrence they take.
enum Row { Mass = 0, MaxRPM = 4, SteeringLimit = 11, FrontBrake = 12, RearBrake = 13, WheelFact = 14 };

const char* const kSimFile = "tune/vehicle/coupe.vehcarsim";
const char* const kDashFile = "tune/coupe_dash.asnode";
const char* const kCaption = "Saving mechanical tuning settings...";

// A car's locale test follows the separator set while it is selected.
const char kSeparators[] = {'.', ','};

std::vector<std::string> Lines(const TStringList& list) { return {list.begin(), list.end()}; }

class TuneParameters : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture for each test, so this recorder exists before any car is
  // selected and outlives it.
  DialogRecorder boxes;
};

TEST_F(TuneParameters, DecimalCommaFollowsTheLocale) {
  for (const char separator : kSeparators) {
    // Must precede the car, which picks up the separator at selection; being declared first, it is
    // also destroyed last.
    const SeparatorScope scope(separator);
    SelectedCar car({});
    EXPECT_EQ(car.details.decimalComma, separator == ',') << separator;
  }
}

TEST_F(TuneParameters, FindsTheLineOfTheRow) {
  struct Case {
    const char* simFile;
    Row row;
    int index;  // -1: no such line, the row reads its minimum
    float value;
  };
  // A line counts only if the name, in any letter case, is followed by blanks and a value:
  // "Mass=1200" and a bare "Mass" are passed over, so "Mass 1350" is found at index 2. RearBrake
  // takes the second BrakeCoef line and reads its minimum, -10, when there is just one. 1e-400 is
  // too small for a double and reads as 0 instead of failing.
  const Case cases[] = {
      {"  MaxRPM\t\t7500 \r\n", MaxRPM, 0, 7500},
      {"IdleRPM 900\r\nmaxrpm 7500\r\n", MaxRPM, 1, 7500},
      {"Mass=1200\r\nMass\r\nMass 1350\r\n", Mass, 2, 1350},
      {"BrakeCoef 0.8\r\nBrakeCoef -2.5\r\nBrakeCoef 9\r\n", FrontBrake, 0, 0.8f},
      {"BrakeCoef 0.8\r\nBrakeCoef -2.5\r\nBrakeCoef 9\r\n", RearBrake, 1, -2.5f},
      {"BrakeCoef 0.8\r\n", RearBrake, -1, -10},
      {"SteeringLimit 0.45\r\n", SteeringLimit, 0, 0.45f},
      {"SteeringLimit  +4.5e-1 \r\n", SteeringLimit, 0, 0.45f},
      {"SteeringLimit 1e-400\r\n", SteeringLimit, 0, 0},
      {"Mass=1200\r\nMaxRPM 7500\r\n", Mass, -1, 500},
      {"MaxRPM 7500\r\n", WheelFact, -1, 0.2f},  // no dashboard file
  };
  for (const char separator : kSeparators) {
    const SeparatorScope scope(separator);
    for (const Case& c : cases) {
      SelectedCar car({{kSimFile, c.simFile}});
      ASSERT_TRUE(car.extracted);
      const auto& row = kTable[c.row];
      // A marker no case uses as a value: it must survive when no line is found, showing that
      // FindParameter leaves the output alone.
      float found = 123;
      EXPECT_EQ(car.details.FindParameter(row, &found), c.index) << c.simFile << separator;
      EXPECT_EQ(found, c.index < 0 ? 123 : c.value) << c.simFile << separator;
      EXPECT_EQ(car.details.GetParameterValue(row), c.value) << c.simFile << separator;
    }
  }
}

TEST_F(TuneParameters, WritesTheLineAndSavesTheFile) {
  struct Case {
    const char* simFile;
    Row row;
    float value;
    const char* saved;
  };
  // An edited line is rebuilt as tab, table name, tab, value, so "  maxrpm 7500" takes the table's
  // spelling. Other lines keep their text, but every line ending becomes CRLF, including a missing
  // last one. The float 0.45 is printed with 15 digits of its widened value, Mass drops the
  // fraction of 5.7 and is not raised to its minimum of 500, and a row without a line adds none.
  const Case cases[] = {
      {"  maxrpm 7500\r\nOther 1\r\n", MaxRPM, 8000, "\tMaxRPM\t8000\r\nOther 1\r\n"},
      {"SteeringLimit 0.5", SteeringLimit, 2, "\tSteeringLimit\t2\r\n"},
      {"SteeringLimit 0.5\n", SteeringLimit, 0.45f, "\tSteeringLimit\t0.449999988079071\r\n"},
      {"Mass 1200\r", Mass, 5.7f, "\tMass\t5\r\n"},
      {"BrakeCoef 0.8\nBrakeCoef -2.5\nBrakeCoef 9\n", RearBrake, -2.25f,
       "BrakeCoef 0.8\r\n\tBrakeCoef\t-2.25\r\nBrakeCoef 9\r\n"},
      {"Mass=1200\nMass\n", Mass, 900, "Mass=1200\r\nMass\r\n"},
      {"Mass 1200\n", MaxRPM, 8000, "Mass 1200\r\n"},
  };
  for (const char separator : kSeparators) {
    const SeparatorScope scope(separator);
    for (const Case& c : cases) {
      SelectedCar car({{kSimFile, c.simFile}});
      car.details.SetParameterValue(kTable[c.row], c.value);
      EXPECT_TRUE(car.details.SaveMechanicalTuning(car.archive)) << c.simFile << separator;
      EXPECT_EQ(ReadArchiveEntries(car.Path()).at(kSimFile), c.saved) << c.simFile << separator;
      EXPECT_TRUE(UnzipTestPasses(car.Path()));
    }
  }
}

TEST_F(TuneParameters, IntegerRowIsWholeInsideThe64BitRangeAndFloatBeyond) {
  // 2^63 is exact as a float but one more than the largest 64-bit integer, while -2^63 still fits.
  // So the positive bound already prints in float form, and the negative one prints whole. The
  // next float towards zero is 2^39 less, giving 9223371487098961920.
  constexpr float kTwoTo63 = 9223372036854775808.0f;
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {-1.5f, "-1"},
      {9.2e18f, "9200000267938955264"},
      {std::nextafter(kTwoTo63, 0.0f), "9223371487098961920"},
      {-kTwoTo63, "-9223372036854775808"},
      {kTwoTo63, "9.22337203685478E18"},
      {std::nextafter(-kTwoTo63, -kTwoTo63 * 2), "-9.2233731363664E18"},
      {1e19f, "9.99999998050645E18"},
      {1e20f, "1.00000002004088E20"},
      {3e38f, "3.00000000549776E38"},
      {static_cast<float>(1e40), "INF"},
      {-std::numeric_limits<float>::infinity(), "-INF"},
      {std::numeric_limits<float>::quiet_NaN(), "NAN"},
  };
  for (const char separator : kSeparators) {
    const SeparatorScope scope(separator);
    for (const auto& c : cases) {
      SelectedCar car({{kSimFile, "Mass 1200\r\n"}});
      car.details.SetParameterValue(kTable[Mass], c.value);
      // Checks the list in memory without saving. Its key holds XXX where the archive entry has
      // the car's name.
      EXPECT_EQ(Lines(*car.details.tuneFiles.at("tune/vehicle/XXX.vehcarsim")),
                std::vector<std::string>{std::string("\tMass\t") + c.text})
          << c.text << separator;
    }
  }
}

TEST_F(TuneParameters, ValueThatIsNoNumberRaisesTheConversionError) {
  struct Case {
    char separator;
    const char* line;
    const char* message;
  };
  // The third case shows that the point in the file is swapped for the locale's separator before
  // conversion, so the message quotes "0,45 rad" although the line says "0.45 rad".
  const Case cases[] = {
      {'.', "SteeringLimit 0,45", "'0,45' is not a valid floating point value"},
      {'.', "SteeringLimit 0.45 rad", "'0.45 rad' is not a valid floating point value"},
      {',', "SteeringLimit 0.45 rad", "'0,45 rad' is not a valid floating point value"},
  };
  for (const Case& c : cases) {
    const SeparatorScope scope(c.separator);
    SelectedCar car({{kSimFile, c.line}});
    const auto& row = kTable[SteeringLimit];
    // Writing fails as reading does, even though 0.5 is valid, because the value already on the
    // line has to convert too.
    const std::function<void()> accesses[] = {[&] { car.details.GetParameterValue(row); },
                                              [&] { car.details.SetParameterValue(row, 0.5f); }};
    for (const auto& access : accesses) {
      // Starts empty, so an access that throws nothing fails the comparison below.
      std::string message;
      try {
        access();
      } catch (const EConvertError& error) {
        message = error.what();
      }
      EXPECT_EQ(message, c.message) << c.line;
    }
    EXPECT_EQ(Lines(*car.details.tuneFiles.at("tune/vehicle/XXX.vehcarsim")), std::vector<std::string>{c.line});
  }
}

// Nothing is edited before this save, yet both tune files are rewritten with normalised line
// endings.
TEST_F(TuneParameters, SaveRewritesEveryLoadedFileInOneMerge) {
  SelectedCar car({{kSimFile, "Mass 1200\nMaxRPM 7500"}, {kDashFile, "WheelFact 2.5\r"},
                   {"texture/coupe_body.tga", std::string(300, 'x')}});
  const auto before = ReadCompressedEntries(car.Path());
  ProgressRecorder progress;

  ASSERT_TRUE(car.details.SaveMechanicalTuning(car.archive));

  EXPECT_EQ(ReadArchiveEntries(car.Path()).at(kSimFile), "Mass 1200\r\nMaxRPM 7500\r\n");
  EXPECT_EQ(ReadArchiveEntries(car.Path()).at(kDashFile), "WheelFact 2.5\r\n");
  // Comparing compressed data shows that the texture entry was carried over untouched.
  EXPECT_EQ(ChangedEntries(before, ReadCompressedEntries(car.Path())), (std::vector<std::string>{kDashFile, kSimFile}));
  EXPECT_TRUE(UnzipTestPasses(car.Path()));
  EXPECT_FALSE(car.TemporaryFileLeft());
  const std::vector<ProgressStep> steps = {{kCaption, 3, 1}, {kCaption, 3, 2}};
  EXPECT_EQ(progress.Steps(), steps);
  EXPECT_EQ(GaugeWindowsLeft(), 0);
}

TEST_F(TuneParameters, CarWithoutTuneFilesReadsMinimaAndSavesNothing) {
  // An empty tune file must behave like an absent one: neither gets a list in tuneFiles.
  const std::vector<FixtureEntry> cases[] = {{}, {{kSimFile, ""}, {kDashFile, ""}}};
  for (const auto& tuneFiles : cases) {
    SelectedCar car(tuneFiles);
    const std::string before = car.Bytes();
    for (const auto& row : kTable) {
      car.details.SetParameterValue(row, row->maxValue);
      EXPECT_EQ(car.details.GetParameterValue(row), row->minValue) << row->name;
    }
    EXPECT_TRUE(car.details.tuneFiles.empty());
    // Having nothing to write counts as success, and the archive stays identical byte for byte.
    EXPECT_TRUE(car.details.SaveMechanicalTuning(car.archive));
    EXPECT_EQ(car.Bytes(), before);
    EXPECT_FALSE(car.TemporaryFileLeft());
  }
}

TEST_F(TuneParameters, FileMissingAtSelectionIsNotCreated) {
  SelectedCar car({{kDashFile, "WheelFact 2.5\r\n"}});
  car.details.SetParameterValue(kTable[WheelFact], 3);
  // With no simulation file loaded, this edit has nowhere to go and is dropped; the list of entry
  // names below proves that no file was made for it.
  car.details.SetParameterValue(kTable[Mass], 900);

  ASSERT_TRUE(car.details.SaveMechanicalTuning(car.archive));
  EXPECT_EQ(ReadArchiveEntries(car.Path()).at(kDashFile), "\tWheelFact\t3\r\n");
  EXPECT_EQ(ReadEntryNames(car.Path()), (std::vector<std::string>{"geometry/coupe.pkg", "tune/coupe.info", kDashFile}));
  EXPECT_TRUE(UnzipTestPasses(car.Path()));
}

TEST_F(TuneParameters, FailedSaveLeavesTheArchiveAndKeepsTheEdits) {
  for (const auto makeSaveFail :
       {&SelectedCar::BlockRewrite, &SelectedCar::GiveUnpackableName, &SelectedCar::AddUnpackableTuneFile}) {
    SelectedCar car({{kSimFile, "Mass 1200\r\n"}, {kDashFile, "WheelFact 2.5\r\n"}});
    car.details.SetParameterValue(kTable[Mass], 900);
    // Taken after the edit but before the failure is set up, so the edit alone must not have
    // reached the archive either.
    const std::string before = car.Bytes();
    (car.*makeSaveFail)();

    EXPECT_TRUE(SaveFails([&] { return car.details.SaveMechanicalTuning(car.archive); }));
    EXPECT_EQ(car.Bytes(), before);
    EXPECT_EQ(GaugeWindowsLeft(), 0);
    // The edit stays in memory after the failure, so a later save can still write it.
    EXPECT_EQ(car.details.GetParameterValue(kTable[Mass]), 900);
  }
}

}  // namespace
