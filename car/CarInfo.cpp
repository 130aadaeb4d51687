/*
 * Parses a car's description entry into a display name and paintjob colour names, and puts edited
 * colours back into the text. Load keeps all the lines it read, and GetInfoFile changes the
 * colours line in that same list, so the other lines pass through unaltered.
 */
#include "car/CarInfo.h"

#include "archive/ARArchive.h"
#include "rtl/Streams.h"
#include "rtl/Text.h"

namespace {

const std::string kDescriptionPrefix = "description=";
const std::string kColorsPrefix = "colors=";
const size_t kMaxColorsLength = 100;

// The prefix must be given in lower case, as only the line is lowered. A line shorter than the
// prefix never matches.
bool StartsWithPrefix(const std::string& line, const std::string& prefix) {
  return AnsiLowerCase(line.substr(0, prefix.size())) == prefix;
}

// Drops the five characters of ".info" and then the folders: "cars/abc.info" gives "abc".
std::string BaseNameOf(const std::string& path) {
  const std::string stem = path.substr(0, path.size() < 5 ? 0 : path.size() - 5);
  const size_t slash = stem.rfind('/');
  return slash == std::string::npos ? stem : stem.substr(slash + 1);
}

void AppendColorNames(TStringList& colors, const std::string& value) {
  size_t start = 0;
  for (size_t bar = value.find('|'); bar != std::string::npos; bar = value.find('|', start)) {
    colors.Add(value.substr(start, bar - start));
    start = bar + 1;
  }
  // The piece after the last bar has no bar to end it, so it is added here; an empty value gives
  // one empty name.
  colors.Add(value.substr(start));
}

// Shortens the names round-robin from the first, one character a step,
// until the joined names fit; an empty name keeps its turn.
void ShortenColorNames(TStringList& colors) {
  const int count = colors.Count();
  // Starts with the bars between the names, one fewer than the names.
  int64_t joined = count - 1;
  for (const std::string& name : colors) joined += static_cast<int64_t>(name.size());
  // Three names of 40 characters join to 122, so 22 steps follow and leave 32, 33 and 33
  // characters, 100 with the two bars.
  for (int cursor = 0; joined > static_cast<int64_t>(kMaxColorsLength); --joined) {
    std::string& name = colors[cursor];
    if (!name.empty()) name.pop_back();
    cursor = (cursor + 1) % count;
  }
}

std::string JoinColorNames(const TStringList& colors) {
  std::string joined;
  for (int i = 0; i < colors.Count(); ++i) {
    if (i > 0) joined += '|';
    joined += colors[i];
  }
  return joined;
}

}  // namespace

std::shared_ptr<CarInfo> CarInfo::Load(ARArchive& archive, const std::string& path) {
  auto car = std::make_shared<CarInfo>();
  car->baseName = BaseNameOf(path);
  const auto content = archive.ExtractFile(path);
  car->infoLines = std::make_shared<TStringList>();
  car->infoLines->LoadFromStream(*content);

  bool described = false;
  for (const std::string& line : *car->infoLines) {
    if (StartsWithPrefix(line, kDescriptionPrefix)) {
      // If several description lines exist, the last one wins.
      car->description = line.substr(kDescriptionPrefix.size());
      described = true;
    } else if (StartsWithPrefix(line, kColorsPrefix)) {
      AppendColorNames(*car->colors, line.substr(kColorsPrefix.size()));
    }
  }
  return described ? car : nullptr;
}

std::shared_ptr<TStringList> CarInfo::GetInfoFile() {
  for (int i = 0; i < infoLines->Count(); ++i) {
    if (!StartsWithPrefix((*infoLines)[i], kColorsPrefix)) continue;
    // Shortens the record's own names, not a copy.
    ShortenColorNames(*colors);
    (*infoLines)[i] = "Colors=" + JoinColorNames(*colors);
    break;
  }
  return infoLines;
}
