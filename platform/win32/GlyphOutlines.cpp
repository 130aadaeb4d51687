/*
 * Turns the characters of a logical font into closed polylines and metrics measured in ems.
 * OutlineFont::Open has fontconfig pick a scalable font file and loads it with FreeType; Glyph
 * then loads one character in unscaled font units. FreeType walks the outline through
 * ContourBuilder's callbacks, which flatten curves and divide by the units per em, and Glyph
 * finally reverses the contours if the filled side would be on the right. Glyph is const but
 * overwrites the face's single glyph slot, so calls on one OutlineFont must not overlap.
 */
#include "win32/GlyphOutlines.h"

#include "rtl/Text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <string>

namespace win32 {

namespace {

struct FontFile {
  std::string path;
  int index = 0;
};

using Pattern = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;

// Fontconfig answers with its nearest font even when the family is not installed, so a result does
// not mean that the requested name was found.
std::optional<FontFile> MatchFontFile(const LOGFONTA& font) {
  Pattern pattern(FcPatternCreate(), &FcPatternDestroy);
  const std::string family = AnsiToUtf8(FaceName(font));
  if (!family.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // Converts from the 1 to 1000 scale to fontconfig's own, where 400 becomes 80 and 700 becomes
  // 200. A weight of 0 is left for the substitution below to fill in.
  if (font.lfWeight > 0) FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(font.lfWeight));
  FcPatternAddInteger(pattern.get(), FC_SLANT, font.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  // Both substitutions must run before FcFontMatch: they apply the configured aliases and fill in
  // the properties not set above.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());

  FcResult result = FcResultNoMatch;
  const Pattern match(FcFontMatch(nullptr, pattern.get(), &result), &FcPatternDestroy);
  FcChar8* path = nullptr;
  if (match == nullptr || FcPatternGetString(match.get(), FC_FILE, 0, &path) != FcResultMatch) return std::nullopt;
  // The path belongs to match and dies with it, so it is copied into the string here.
  FontFile file{reinterpret_cast<const char*>(path)};
  // Selects the face inside a collection file; index keeps its 0 when the pattern has none.
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &file.index);
  return file;
}

// Collects an outline's contours, its curves flattened, in em units.
class ContourBuilder {
public:
  // tolerance: the largest distance of a line from its curve, in font units.
  ContourBuilder(double tolerance, double unitsPerEm) : tolerance_(tolerance), unitsPerEm_(unitsPerEm) {}

  std::vector<Contour> Decompose(const FT_Outline& outline) {
    static const FT_Outline_Funcs functions = {&MoveTo, &LineTo, &ConicTo, &CubicTo, 0, 0};
    FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &functions, this);
    // FreeType has no callback for the end of an outline, so the last contour is closed here.
    CloseContour();
    return std::move(contours_);
  }

private:
  static ContourBuilder& Of(void* user) { return *static_cast<ContourBuilder*>(user); }

  static int MoveTo(const FT_Vector* to, void* user) {
    ContourBuilder& self = Of(user);
    self.CloseContour();
    // A new contour is needed even if CloseContour has just dropped one, because AddPoint appends
    // to whichever is last.
    self.contours_.emplace_back();
    self.Add(*to);
    return 0;
  }

  static int LineTo(const FT_Vector* to, void* user) {
    Of(user).Add(*to);
    return 0;
  }

  static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    ContourBuilder& self = Of(user);
    const FT_Vector from = self.pen_;
    // Length of the curve's second derivative, which is constant for a quadratic. From (0,0) over
    // control (50,100) to (100,0) it is 2 * 200 = 400.
    const double bend = 2 * std::hypot(from.x - 2 * control->x + to->x, from.y - 2 * control->y + to->y);
    self.Flatten(bend, *to, [&](double t, double s) {
      return OutlinePoint{s * s * from.x + 2 * s * t * control->x + t * t * to->x,
                          s * s * from.y + 2 * s * t * control->y + t * t * to->y};
    });
    return 0;
  }

  static int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
    ContourBuilder& self = Of(user);
    const FT_Vector from = self.pen_;
    // A cubic's second derivative runs linearly between its values at the two ends, so the larger
    // of those bounds the whole curve.
    const double bend =
        6 * std::max(std::hypot(from.x - 2 * control1->x + control2->x, from.y - 2 * control1->y + control2->y),
                     std::hypot(control1->x - 2 * control2->x + to->x, control1->y - 2 * control2->y + to->y));
    self.Flatten(bend, *to, [&](double t, double s) {
      return OutlinePoint{
          s * s * s * from.x + 3 * s * s * t * control1->x + 3 * s * t * t * control2->x + t * t * t * to->x,
          s * s * s * from.y + 3 * s * s * t * control1->y + 3 * s * t * t * control2->y + t * t * t * to->y};
    });
    return 0;
  }

  // Adds the points of a curve that ends at to, in font units, at the steps
  // of t that bend calls for; pointAt(t, 1 - t) gives the point at t.
  template <typename PointAt>
  void Flatten(double bend, const FT_Vector& to, PointAt pointAt) {
    const int steps = Steps(bend);
    // Starts at 1 because the curve's first point is already in the contour. The last step has t
    // exactly 1, so the curve lands on its end point without rounding drift.
    for (int i = 1; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      const OutlinePoint point = pointAt(t, 1 - t);
      AddPoint(point.x, point.y);
    }
    pen_ = to;
  }

  // Lines enough that none strays further than the tolerance from a curve
  // whose second derivative stays within bend: a line over a parameter
  // step h strays at most bend * h^2 / 8.
  int Steps(double bend) const {
    // A bend of 400 with a tolerance of 1 gives sqrt(50), about 7.07, so 8 lines. A straight curve
    // still gets one line, and beyond 256 the cap wins over the tolerance.
    return static_cast<int>(std::clamp(std::ceil(std::sqrt(bend / (8 * tolerance_))), 1.0, 256.0));
  }

  void Add(const FT_Vector& point) {
    pen_ = point;
    AddPoint(point.x, point.y);
  }

  void AddPoint(double x, double y) {
    const OutlinePoint point{x / unitsPerEm_, y / unitsPerEm_};
    Contour& contour = contours_.back();
    // Skips a point equal to the one before it, so no contour has an edge of zero length between
    // neighbours.
    if (contour.empty() || contour.back().x != point.x || contour.back().y != point.y) contour.push_back(point);
  }

  // The last point of a contour comes back to its first; contours that
  // enclose nothing are dropped.
  void CloseContour() {
    if (contours_.empty()) return;
    Contour& contour = contours_.back();
    // The returning point goes before the count is taken: a path A, B, A shrinks to two points and
    // is then dropped.
    if (contour.size() > 1 && contour.back().x == contour.front().x && contour.back().y == contour.front().y)
      contour.pop_back();
    if (contour.size() < 3) contours_.pop_back();
  }

  double tolerance_;
  double unitsPerEm_;
  // Current position in font units, unlike contours_, which is already divided into ems.
  FT_Vector pen_{};
  std::vector<Contour> contours_;
};

}  // namespace

struct OutlineFont::Handles {
  // The face goes first, since FT_Done_FreeType also destroys the library's faces. The null checks
  // let a half-opened pair be cleaned up when Open fails.
  ~Handles() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

OutlineFont::OutlineFont(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

// Defined here because unique_ptr needs the complete Handles type to delete it.
OutlineFont::~OutlineFont() = default;

std::unique_ptr<OutlineFont> OutlineFont::Open(const LOGFONTA& font) {
  const std::optional<FontFile> file = MatchFontFile(font);
  if (!file) return nullptr;
  auto handles = std::make_unique<Handles>();
  if (FT_Init_FreeType(&handles->library) != 0 ||
      FT_New_Face(handles->library, file->path.c_str(), file->index, &handles->face) != 0 ||
      !FT_IS_SCALABLE(handles->face))
    return nullptr;
  return std::unique_ptr<OutlineFont>(new OutlineFont(std::move(handles)));
}

std::optional<GlyphOutline> OutlineFont::Glyph(DWORD character, double deviation) const {
  const FT_Face face = handles_->face;
  const FT_ULong code = character <= 0xFF ? AnsiToCodePoint(static_cast<unsigned char>(character)) : character;
  // FT_LOAD_NO_SCALE keeps coordinates in font units, without hinting.
  if (FT_Load_Char(face, code, FT_LOAD_NO_SCALE) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return std::nullopt;

  const double unitsPerEm = face->units_per_EM;
  const FT_Outline& outline = face->glyph->outline;
  GlyphOutline glyph;
  // deviation is in ems and the builder wants font units: 0.01 at 2048 units per em allows 20.48
  // units.
  glyph.contours = ContourBuilder(deviation > 0 ? deviation * unitsPerEm : 1.0, unitsPerEm).Decompose(outline);
  // TrueType runs its outer contours clockwise, with the filled side on the right.
  if (FT_Outline_Get_Orientation(const_cast<FT_Outline*>(&outline)) == FT_ORIENTATION_TRUETYPE)
    for (Contour& contour : glyph.contours) std::reverse(contour.begin(), contour.end());

  FT_BBox box{};
  FT_Outline_Get_BBox(const_cast<FT_Outline*>(&outline), &box);
  const auto em = [unitsPerEm](FT_Pos value) { return static_cast<float>(value / unitsPerEm); };
  // The origin is the black box's top left corner, hence xMin with yMax. A space has no contours
  // and an empty box but keeps its advance.
  glyph.metrics = {em(box.xMax - box.xMin), em(box.yMax - box.yMin), em(box.xMin), em(box.yMax),
                   em(face->glyph->metrics.horiAdvance), 0.0f};
  return glyph;
}

}  // namespace win32
