// The glyph outlines under the outline fonts, from the fonts that fontconfig finds.

#include "win32/GlyphOutlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using win32::Contour;
using win32::GlyphOutline;
using win32::OutlineFont;
using win32::OutlinePoint;

// The defaults give the upright regular face; callers pass only what differs, such as weight 700
// for bold.
LOGFONTA Arial(LONG weight = 400, BYTE italic = 0) {
  LOGFONTA font;
  std::strcpy(font.lfFaceName, "Arial");
  font.lfHeight = -9;
  font.lfWeight = weight;
  font.lfItalic = italic;
  return font;
}

// A font that does not open, or a glyph that is missing, is recorded as a non-fatal failure and
// yields an empty outline, so the calling test runs on. The cast keeps '\x80' at 128 where char is
// signed; without it the code would be negative.
GlyphOutline GlyphOf(const LOGFONTA& logFont, char c, double deviation = 0) {
  const auto font = OutlineFont::Open(logFont);
  EXPECT_NE(font, nullptr);
  if (font == nullptr) return {};
  const std::optional<GlyphOutline> glyph = font->Glyph(static_cast<unsigned char>(c), deviation);
  EXPECT_TRUE(glyph.has_value());
  return glyph.value_or(GlyphOutline{});
}

// Shoelace sum over the closed contour, the modulo joining the last point to the first. With y
// upwards the result is positive for counter-clockwise: the square (0,0), (1,0), (1,1), (0,1) sums
// to 2 and gives an area of 1.
double SignedArea(const Contour& contour) {
  double area = 0;
  for (size_t i = 0; i < contour.size(); ++i) {
    const OutlinePoint& a = contour[i];
    const OutlinePoint& b = contour[(i + 1) % contour.size()];
    area += a.x * b.y - b.x * a.y;
  }
  return area / 2;
}

double DistanceToSegment(const OutlinePoint& p, const OutlinePoint& a, const OutlinePoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  // The clamp keeps the nearest point between a and b. Two equal points have no direction to
  // divide by, so t is 0 and the distance is that to a.
  const double t = length2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double DistanceToOutline(const OutlinePoint& p, const std::vector<Contour>& contours) {
  // Stays this large when there are no contours, so an empty outline fails an upper bound instead
  // of passing it.
  double nearest = 1e9;
  for (const Contour& contour : contours)
    for (size_t i = 0; i < contour.size(); ++i)
      nearest = std::min(nearest, DistanceToSegment(p, contour[i], contour[(i + 1) % contour.size()]));
  return nearest;
}

size_t PointCount(const std::vector<Contour>& contours) {
  size_t count = 0;
  for (const Contour& contour : contours) count += contour.size();
  return count;
}

class Flattening : public ::testing::TestWithParam<double> {};

// The finest outline (one design unit) stands for the curves themselves.
TEST_P(Flattening, LinesStayWithinTheDeviationOfTheCurves) {
  const double deviation = GetParam();
  const GlyphOutline fine = GlyphOf(Arial(), 'O');
  const GlyphOutline coarse = GlyphOf(Arial(), 'O', deviation);
  ASSERT_EQ(coarse.contours.size(), 2u);
  EXPECT_LT(PointCount(coarse.contours), PointCount(fine.contours));
  double farthest = 0;
  for (const Contour& contour : coarse.contours)
    for (size_t i = 0; i < contour.size(); ++i) {
      const OutlinePoint& a = contour[i];
      const OutlinePoint& b = contour[(i + 1) % contour.size()];
      // The ends of a coarse line lie on the curve; the gap between the two opens towards the
      // middle, so that is where it is measured.
      const OutlinePoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
      farthest = std::max(farthest, DistanceToOutline(middle, fine.contours));
    }
  // The small allowance is there because the fine outline is itself made of lines.
  EXPECT_LE(farthest, deviation + 0.001);
  // At a deviation of 0.02 the largest gap must exceed 0.0025, or the flattening would be
  // needlessly fine.
  EXPECT_GT(farthest, deviation / 8);  // coarser where allowed
}

INSTANTIATE_TEST_SUITE_P(Deviations, Flattening, ::testing::Values(0.005, 0.02));

TEST(GlyphOutlines, FilledSideIsOnTheLeft) {
  // The ring of an "O": the outer contour runs counter-clockwise, the hole clockwise.
  const GlyphOutline ring = GlyphOf(Arial(), 'O');
  ASSERT_EQ(ring.contours.size(), 2u);
  std::vector<double> areas{SignedArea(ring.contours[0]), SignedArea(ring.contours[1])};
  // Sorting puts the negative area first, so the test does not depend on the order of the
  // contours.
  std::sort(areas.begin(), areas.end());
  EXPECT_LT(areas[0], 0);
  EXPECT_GT(areas[1], 0);
  EXPECT_GT(areas[0] + areas[1], 0);
}

TEST(GlyphOutlines, WeightAndSlantChooseTheFace) {
  const GlyphOutline regular = GlyphOf(Arial(), 'i');
  EXPECT_GT(GlyphOf(Arial(700), 'i').metrics.gmfCellIncX, regular.metrics.gmfCellIncX);
  // A slanted stem needs a wider box.
  EXPECT_GT(GlyphOf(Arial(400, 1), 'l').metrics.gmfBlackBoxX, GlyphOf(Arial(), 'l').metrics.gmfBlackBoxX);
}

TEST(GlyphOutlines, AnsiCharactersAreTheirWindows1252Glyphs) {
  // 0x80 is the euro sign in Windows-1252 (a control character in Latin-1),
  // as wide as a digit in Arial.
  const GlyphOutline euro = GlyphOf(Arial(), '\x80');
  EXPECT_FALSE(euro.contours.empty());
  EXPECT_EQ(euro.metrics.gmfCellIncX, GlyphOf(Arial(), '0').metrics.gmfCellIncX);
}

}  // namespace
