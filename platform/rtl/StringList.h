#pragma once
// An ordered list of text lines.

#include <string>
#include <vector>

class TStream;

class TStringList {
public:
  int Count() const { return static_cast<int>(lines_.size()); }
  // Raises EStringListError "List index out of bounds (%d)" outside the list.
  std::string& operator[](int index);
  const std::string& operator[](int index) const;
  std::string& Strings(int index) { return (*this)[index]; }
  const std::string& Strings(int index) const { return (*this)[index]; }

  int Add(const std::string& line);
  void Insert(int index, const std::string& line);
  void Delete(int index);
  void Clear() { lines_.clear(); }
  // Index of the first line equal to text, byte for byte; -1 when none.
  int IndexOf(const std::string& text) const;

  // Every line followed by CR LF.
  std::string Text() const;
  // Splits at CR LF, lone CR and lone LF; a NUL byte ends the text.
  void SetText(const std::string& text);

  void LoadFromStream(TStream& stream);  // from the stream's position to its end
  void LoadFromFile(const std::string& fileName);
  void SaveToStream(TStream& stream) const;
  void SaveToFile(const std::string& fileName) const;

  std::vector<std::string>::const_iterator begin() const { return lines_.begin(); }
  std::vector<std::string>::const_iterator end() const { return lines_.end(); }

private:
  void CheckIndex(int index, int limit) const;

  std::vector<std::string> lines_;
};
