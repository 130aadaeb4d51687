/*
 * Runs two edits on the selected car's archive, removing damage textures and setting fixed limits
 * in the damage file, and checks the result by reading the archive from disk again. SelectedCar
 * builds the archive from a test's entries and adds the car's own geometry and info entries.
 * Besides the contents, the tests look at the return value, the recorded progress steps and
 * whether a gauge window or temporary file is left behind.
 */
#include "support/DialogRecorder.h"
#include "support/ProgressRecorder.h"
#include "support/SelectedCar.h"

#include <gtest/gtest.h>

namespace {

const char* const kCaption = "Removing damage textures...";
const char* const kDamageFile = "tune/vehicle/coupe.vehcardamage";

class DamageSettings : public ::testing::Test {
protected:
  DialogRecorder boxes;
};

TEST_F(DamageSettings, RemovesTheDamageTexturesOfEveryCar) {
  const std::vector<std::string> kept = {
      "geometry/coupe.pkg", "geometry/coupe_dmg.pkg", "texture/coupe_body.tga",
      "texture/truck_body.tex", "tune/coupe.info", "tune/coupe_dmg.txt", "xtexture/coupe_dmg.tga"};
  // A texture goes when its path starts with texture or jpg and contains _dmg, whichever car it
  // belongs to. No folder is needed, so texture_dmg.tga goes too, while xtexture/coupe_dmg.tga
  // stays because of its first letter.
  const std::vector<std::string> damageTextures = {
      "jpg/truck_body_dmg.jpg", "jpg_dmg.jpg", "texture/coupe_body_dmg.tga",
      "texture/truck_dmg_glass.tex", "texture_dmg.tga", "textures/coupe_dmg.tga"};
  std::vector<FixtureEntry> entries;
  // SelectedCar supplies these two entries itself, so adding them here would put them in twice.
  for (const auto& names : {kept, damageTextures})
    for (const std::string& name : names)
      if (name != "geometry/coupe.pkg" && name != "tune/coupe.info") entries.push_back({name, name + " data"});
  SelectedCar car(entries);
  const auto before = ReadCompressedEntries(car.Path());
  ProgressRecorder progress;

  ASSERT_TRUE(car.details.RemoveDamageTextures(car.archive));

  EXPECT_EQ(ReadEntryNames(car.Path()), kept);
  // Comparing compressed bytes shows that the kept entries were not altered; removed entries do
  // not count as changed.
  EXPECT_TRUE(ChangedEntries(before, ReadCompressedEntries(car.Path())).empty());
  EXPECT_TRUE(UnzipTestPasses(car.Path()));
  EXPECT_EQ(progress.Steps(), (std::vector<ProgressStep>{{kCaption, 3, 1}}));
  EXPECT_EQ(GaugeWindowsLeft(), 0);
}

TEST_F(DamageSettings, ArchiveWithoutDamageTexturesIsRewrittenWhole) {
  SelectedCar car({{"texture/coupe_body.tga", std::string(300, 'x')}});
  const auto before = ReadCompressedEntries(car.Path());

  EXPECT_TRUE(car.details.RemoveDamageTextures(car.archive));

  EXPECT_EQ(ReadEntryNames(car.Path()), (std::vector<std::string>{"geometry/coupe.pkg", "texture/coupe_body.tga", "tune/coupe.info"}));
  EXPECT_TRUE(ChangedEntries(before, ReadCompressedEntries(car.Path())).empty());
  EXPECT_TRUE(UnzipTestPasses(car.Path()));
  EXPECT_FALSE(car.TemporaryFileLeft());
}

TEST_F(DamageSettings, MakesTheRecognisedLinesUnbreakable) {
  struct Case {
    const char* damageFile;
    const char* saved;
  };
  // A line that contains a known key, in whatever case and place, is replaced whole by the key and
  // its fixed value, and the old number is dropped. When a line holds two keys one wins: MaxDamage
  // or MedDamage over ImpactThreshold. Other lines keep their text, and lines ending in a bare LF
  // or CR are written with CRLF.
  const Case cases[] = {
      {"[Damage]\r\nMAXDAMAGE 1.0\r\n\tMedDamage 2\r\nImpactThreshold=3\r\nMass 4\r\n",
       "[Damage]\r\n  MaxDamage 453125.000000\r\n  MedDamage 300375.000000\r\n"
       "  ImpactThreshold 1001500.000000\r\nMass 4\r\n"},
      {"MyMaxDamageLimit 5\nmaxdamage 7 impactthreshold 1\nMaxDamage 8",
       "  MaxDamage 453125.000000\r\n  MaxDamage 453125.000000\r\n  MaxDamage 453125.000000\r\n"},
      {"ImpactThresholdMedDamage 1\r", "  MedDamage 300375.000000\r\n"},
      {"Nothing 1\nElse 2", "Nothing 1\r\nElse 2\r\n"},
  };
  for (const Case& c : cases) {
    SelectedCar car({{kDamageFile, c.damageFile}});
    ProgressRecorder progress;

    ASSERT_TRUE(car.details.MakeCarUnbreakable(car.archive)) << c.damageFile;

    EXPECT_EQ(ReadArchiveEntries(car.Path()).at(kDamageFile), c.saved);
    EXPECT_TRUE(UnzipTestPasses(car.Path()));
    const std::vector<ProgressStep> steps = {{kCaption, 4, 1}, {kCaption, 4, 2}, {kCaption, 4, 3}};
    EXPECT_EQ(progress.Steps(), steps);
  }
}

TEST_F(DamageSettings, CarWithoutDamageFileCannotBeMadeUnbreakable) {
  // An empty damage file is treated like a missing one, and another car's file does not count. The
  // edit stops at its first progress step and leaves the archive's bytes as they were.
  const std::vector<FixtureEntry> cases[] = {
      {},
      {{kDamageFile, ""}},
      {{"tune/vehicle/truck.vehcardamage", "MaxDamage 1\r\n"}},
  };
  for (const auto& entries : cases) {
    SelectedCar car(entries);
    const std::string before = car.Bytes();
    ProgressRecorder progress;

    EXPECT_FALSE(car.details.MakeCarUnbreakable(car.archive));

    EXPECT_EQ(car.Bytes(), before);
    EXPECT_FALSE(car.TemporaryFileLeft());
    EXPECT_EQ(progress.Progress(), std::vector<int>{1});
    EXPECT_EQ(GaugeWindowsLeft(), 0);
  }
}

TEST_F(DamageSettings, FailedRewriteLeavesTheArchive) {
  // Both kinds of entry are present so that each edit has something to write and fails at the
  // rewrite itself.
  SelectedCar car({{kDamageFile, "MaxDamage 1\r\n"}, {"texture/coupe_dmg.tga", "x"}});
  const std::string before = car.Bytes();
  car.BlockRewrite();

  EXPECT_TRUE(SaveFails([&] { return car.details.MakeCarUnbreakable(car.archive); }));
  EXPECT_TRUE(SaveFails([&] { return car.details.RemoveDamageTextures(car.archive); }));
  EXPECT_EQ(car.Bytes(), before);
  EXPECT_EQ(GaugeWindowsLeft(), 0);
}

}  // namespace
