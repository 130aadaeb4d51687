/*
 * Keeps the lines in a vector and converts them to and from one block of text. Loading reads what
 * is left of a stream and hands the bytes to SetText; saving joins the lines through Text and
 * writes the result in one piece. Access by index passes CheckIndex first, which throws before the
 * vector is touched.
 */
#include "rtl/StringList.h"

#include "rtl/Exceptions.h"
#include "rtl/Streams.h"

#include <algorithm>
#include <cstring>

void TStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit)
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

std::string& TStringList::operator[](int index) {
  CheckIndex(index, Count());
  return lines_[static_cast<size_t>(index)];
}

const std::string& TStringList::operator[](int index) const {
  CheckIndex(index, Count());
  return lines_[static_cast<size_t>(index)];
}

int TStringList::Add(const std::string& line) {
  lines_.push_back(line);
  return Count() - 1;
}

void TStringList::Insert(int index, const std::string& line) {
  // The limit is one more than the count, so index Count() is accepted and appends.
  CheckIndex(index, Count() + 1);
  lines_.insert(lines_.begin() + index, line);
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  lines_.erase(lines_.begin() + index);
}

int TStringList::IndexOf(const std::string& text) const {
  const auto found = std::find(lines_.begin(), lines_.end(), text);
  return found == lines_.end() ? -1 : static_cast<int>(found - lines_.begin());
}

std::string TStringList::Text() const {
  std::string text;
  for (const std::string& line : lines_) text += line + "\r\n";
  return text;
}

void TStringList::SetText(const std::string& text) {
  lines_.clear();
  // Without a NUL, find returns npos and the minimum falls back to the size.
  const size_t end = std::min(text.find('\0'), text.size());
  size_t start = 0;
  while (start < end) {
    size_t stop = start;
    while (stop < end && text[stop] != '\r' && text[stop] != '\n') ++stop;
    // A break ends a line rather than separating two: "a\r\n\nb" gives "a", "" and "b", while
    // "a\r\n" gives just "a", so the output of Text gains no empty line when read back.
    lines_.push_back(text.substr(start, stop - start));
    if (stop < end && text[stop] == '\r') {
      ++stop;
      if (stop < end && text[stop] == '\n') ++stop;
    } else if (stop < end) {
      ++stop;  // a lone LF
    }
    start = stop;
  }
}

void TStringList::LoadFromStream(TStream& stream) {
  // A position past the end counts as nothing left, not as a negative size.
  const int64_t remaining = std::max<int64_t>(0, stream.Size() - stream.Position());
  std::string text(static_cast<size_t>(remaining), '\0');
  // A short read must not leave NUL padding behind.
  text.resize(static_cast<size_t>(stream.Read(text.data(), remaining)));
  SetText(text);
}

void TStringList::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TStringList::SaveToStream(TStream& stream) const {
  const std::string text = Text();
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TStringList::SaveToFile(const std::string& fileName) const {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}
