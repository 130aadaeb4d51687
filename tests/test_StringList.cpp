/*
 * Checks how a string list turns text into lines and back, through streams and files, and how it
 * answers bad indexes. Loading accepts CR, LF and CRLF, while saving writes CRLF after every line,
 * so a saved list reads back unchanged.
 */
#include "rtl/Exceptions.h"
#include "rtl/StringList.h"
#include "rtl/Streams.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Lines(const TStringList& list) { return {list.begin(), list.end()}; }

TEST(StringList, LoadSplitsAtEveryLineBreakAndStopsAtNul) {
  // A break ends a line rather than starting one: "a\r\n" is one line and "\n" one empty line. In
  // "a\r\r\nb" the first CR ends "a" and the CRLF ends an empty line. Texts with a NUL pass their
  // length, since a plain literal would be cut there.
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\r\n", {"a"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"", {}},
      {std::string("a\nb\0c\nd", 7), {"a", "b"}},
      {std::string("\0a", 2), {}},
  };
  for (const auto& c : cases) {
    TMemoryStream stream;
    stream.WriteBuffer(c.text.data(), static_cast<int64_t>(c.text.size()));
    // Writing leaves the position at the end, and loading starts from the position, so without
    // this the list would stay empty.
    stream.SetPosition(0);
    TStringList list;
    list.LoadFromStream(stream);
    EXPECT_EQ(Lines(list), c.lines) << c.text;
  }
}

TEST(StringList, LoadFromStreamStartsAtThePosition) {
  TMemoryStream stream;
  stream.WriteBuffer("skip\r\nkeep", 10);
  // "skip" and its CRLF take 6 bytes, so loading begins at "keep".
  stream.SetPosition(6);
  TStringList list;
  list.LoadFromStream(stream);
  EXPECT_EQ(Lines(list), std::vector<std::string>{"keep"});
}

TEST(StringList, SaveEndsEveryLineWithCrLf) {
  TStringList list;
  list.Add("a");
  list.Add("");
  list.Add("b");
  EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");

  TempDir dir;
  list.SaveToFile(dir.File("t.txt"));
  EXPECT_EQ(ReadWholeFile(dir.File("t.txt")), "a\r\n\r\nb\r\n");
  TStringList loaded;
  loaded.LoadFromFile(dir.File("t.txt"));
  EXPECT_EQ(Lines(loaded), Lines(list));
}

TEST(StringList, EditingAndIndexErrors) {
  TStringList list;
  EXPECT_EQ(list.Add("b"), 0);
  list.Insert(0, "a");
  // An index equal to the count appends; one past it raises, as the insert at 3 into two lines
  // shows below.
  list.Insert(2, "c");
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(list.IndexOf("c"), 2);
  EXPECT_EQ(list.IndexOf("C"), -1);
  list.Delete(1);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "c"}));
  try {
    list[2];
    FAIL();
  } catch (const EStringListError& error) {
    EXPECT_EQ(error.Message(), "List index out of bounds (2)");
  }
  EXPECT_THROW(list.Delete(-1), EStringListError);
  EXPECT_THROW(list.Insert(3, "x"), EStringListError);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, LoadFromMissingFileRaisesOpenError) {
  TempDir dir;
  TStringList list;
  EXPECT_THROW(list.LoadFromFile(dir.File("missing.txt")), EFOpenError);
}

}  // namespace
