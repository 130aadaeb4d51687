/*
 * Loads cars from the text of an archive entry and checks the fields read from it and the text
 * written back. LoadInfo puts the text in an archive on disk, opens that and asks CarInfo for the
 * car, so the parser is reached through the archive reader. The later tests call GetInfoFile,
 * which works on the car itself: it shortens the names in colors and updates infoLines.
 */
#include "archive/ARArchive.h"
#include "car/CarInfo.h"
#include "support/ArchiveFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Lines(const TStringList& list) { return {list.begin(), list.end()}; }

// The car of one ".info" entry at path, read from a fresh archive.
class InfoArchive {
public:
  InfoArchive(const std::string& path, const std::string& text) : path_(path) {
    WriteArchive(dir_.File("cars.ar"), {{path, text}, {"geometry/other.pkg", "x"}});
    archive_.Open(dir_.File("cars.ar"));
  }
  std::shared_ptr<CarInfo> Load() { return CarInfo::Load(archive_, path_); }

private:
  // Members are destroyed in reverse order, so the archive goes before the directory that holds
  // its file.
  TempDir dir_;
  std::string path_;
  ARArchive archive_;
};

// The archive lives only until the end of this statement while the returned car stays in use, so a
// car must not depend on the open archive.
std::shared_ptr<CarInfo> LoadInfo(const std::string& text) { return InfoArchive("tune/coupe.info", text).Load(); }

TEST(CarInfo, DescriptionAndColorLines) {
  struct Case {
    const char* text;
    bool isCar;
    const char* description;
    std::vector<std::string> colors;
  };
  // Keys match in either case but only at the very start of a line, so a leading space makes the
  // text no car. A later description replaces the earlier one, whereas later colours are appended:
  // a|b and then c give a, b, c. Empty names count, so red||blue| yields four.
  const Case cases[] = {
      {"description=Coupe GT\r\nColors=red|blue\r\n", true, "Coupe GT", {"red", "blue"}},
      {"DESCRIPTION=  Big Coupe \r\n", true, "  Big Coupe ", {}},
      {" description=Coupe\r\ncolors=red", false, "", {}},
      {"description=First\ndescription=Second\n", true, "Second", {}},
      {"description=\r\nColors=\r\n", true, "", {""}},
      {"Description=x\rColors=red||blue|\r", true, "x", {"red", "", "blue", ""}},
      {"description=x\r\nColors=a|b\r\nCOLORS=c\r\n", true, "x", {"a", "b", "c"}},
      {"colors=a\r\ndescription=colors=b\r\n", true, "colors=b", {"a"}},
      {"", false, "", {}},
  };
  for (const Case& c : cases) {
    const auto car = LoadInfo(c.text);
    ASSERT_EQ(car != nullptr, c.isCar) << c.text;
    if (!car) continue;
    EXPECT_EQ(car->description, c.description) << c.text;
    EXPECT_EQ(Lines(*car->colors), c.colors) << c.text;
  }
}

TEST(CarInfo, MissingEntryIsNoCar) {
  TempDir dir;
  WriteArchive(dir.File("cars.ar"), {{"tune/coupe.info", "description=Coupe\r\n"}});
  ARArchive archive;
  archive.Open(dir.File("cars.ar"));
  EXPECT_EQ(CarInfo::Load(archive, "tune/sedan.info"), nullptr);
}

TEST(CarInfo, BaseNameFromEntryPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"tune/abc.info", "abc"}, {"abc.info", "abc"}, {"x/y/z.info", "z"}, {".info", ""}};
  for (const auto& [path, baseName] : cases) {
    const auto car = InfoArchive(path, "description=A\r\n").Load();
    ASSERT_NE(car, nullptr) << path;
    EXPECT_EQ(car->baseName, baseName) << path;
    EXPECT_EQ(Lines(*car->infoLines), std::vector<std::string>{"description=A"});
  }
}

TEST(CarInfo, InfoFileRebuildsTheFirstColorsLineOnly) {
  const auto car = LoadInfo("description=x\r\nColors=a|b\r\nCOLORS=c\r\n");
  ASSERT_NE(car, nullptr);
  const auto lines = car->GetInfoFile();
  EXPECT_EQ(lines, car->infoLines);
  // The three loaded names go into the first Colors line while COLORS=c stays as it was, which is
  // why loading the result gives c twice.
  EXPECT_EQ(Lines(*lines), (std::vector<std::string>{"description=x", "Colors=a|b|c", "COLORS=c"}));

  const auto reloaded = LoadInfo(lines->Text());
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(Lines(*reloaded->colors), (std::vector<std::string>{"a", "b", "c", "c"}));
}

TEST(CarInfo, InfoFileShortensNamesRoundRobinToHundredCharacters) {
  struct Case {
    std::vector<std::string> colors;
    std::vector<std::string> written;
  };
  const std::string sixty(60, 'a');
  const std::string hundred(100, 'b');
  // One character is cut from each name in turn until a count that starts at the joined length
  // reaches 100. Two names of 60 and a bar make 121, so 21 turns cut 11 from the first and 10 from
  // the second, leaving 49 and 50. An empty name uses up its turn: with an empty name and one of
  // 100, the count goes from 101 to 100 and nothing is cut.
  const Case cases[] = {
      {{sixty, sixty}, {std::string(49, 'a'), std::string(50, 'a')}},
      {{"", hundred}, {"", hundred}},
      {{std::string(98, 'c'), "d", "e"}, {std::string(97, 'c'), "", "e"}},
      // Six steps: a, b, c, then the two emptied names keep their turns, then c again.
      {{"a", "b", std::string(102, 'c')}, {"", "", std::string(100, 'c')}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    const auto car = LoadInfo("description=x\r\ncolors=old\r\n");
    ASSERT_NE(car, nullptr);
    car->colors->Clear();
    for (const std::string& name : c.colors) car->colors->Add(name);
    const auto lines = car->GetInfoFile();
    EXPECT_EQ(Lines(*car->colors), c.written);
    std::string joined;
    for (size_t i = 0; i < c.written.size(); ++i) joined += (i > 0 ? "|" : "") + c.written[i];
    EXPECT_EQ((*lines)[1], "Colors=" + joined);
  }
}

TEST(CarInfo, InfoFileWithoutColorsLineIsUntouched) {
  const auto car = LoadInfo("description=x\r\nmodel=1\r\n");
  ASSERT_NE(car, nullptr);
  // Without a line to rebuild, even a name over the limit keeps its length.
  car->colors->Add(std::string(150, 'r'));
  const auto lines = car->GetInfoFile();
  EXPECT_EQ(Lines(*lines), (std::vector<std::string>{"description=x", "model=1"}));
  EXPECT_EQ((*car->colors)[0].size(), 150u);
}

}  // namespace
