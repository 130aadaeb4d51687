#pragma once
// The outlines of a font's glyphs, read with FreeType from the face that
// fontconfig matches to a logical font. Everything is in em units: the em
// square is 1.0, whatever the font's height.

#include "win32/Windows.h"

#include <memory>
#include <optional>
#include <vector>

namespace win32 {

struct OutlinePoint {
  double x, y;
};

// A closed contour, its first point not repeated at the end. The glyph's
// filled side is on the left of the way the points run.
using Contour = std::vector<OutlinePoint>;

struct GlyphOutline {
  std::vector<Contour> contours;
  GLYPHMETRICSFLOAT metrics{};  // black box, origin and cell increment
};

class OutlineFont {
public:
  // The face that best matches the font's name, weight and slant; empty when
  // no face can be loaded.
  static std::unique_ptr<OutlineFont> Open(const LOGFONTA& font);
  ~OutlineFont();
  OutlineFont(const OutlineFont&) = delete;
  OutlineFont& operator=(const OutlineFont&) = delete;

  // The glyph of an ANSI character, its curves flattened to lines that stay
  // within deviation of them (0 or less: one design unit); empty when the
  // glyph cannot be loaded.
  std::optional<GlyphOutline> Glyph(DWORD character, double deviation) const;

private:
  struct Handles;
  explicit OutlineFont(std::unique_ptr<Handles> handles);

  std::unique_ptr<Handles> handles_;
};

}  // namespace win32
