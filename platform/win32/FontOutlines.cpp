// Outline glyphs as display lists: the glyph outlines, filled by GLU's
// tessellator or drawn as line loops.

#include "win32/GlyphOutlines.h"
#include "win32/XServer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cmath>
#include <deque>

namespace {

using win32::Contour;
using win32::GlyphOutline;
using win32::OutlinePoint;

// What the tessellator hands back: triangles, three points each.
struct Triangles {
  std::vector<OutlinePoint> points;
  std::deque<OutlinePoint> crossings;  // points it made where contours cross
};

void GLAPIENTRY AddVertex(void* vertex, void* triangles) {
  static_cast<Triangles*>(triangles)->points.push_back(*static_cast<const OutlinePoint*>(vertex));
}

void GLAPIENTRY AddCrossing(GLdouble coordinates[3], void*[4], GLfloat[4], void** vertex, void* triangles) {
  std::deque<OutlinePoint>& crossings = static_cast<Triangles*>(triangles)->crossings;
  crossings.push_back({coordinates[0], coordinates[1]});
  *vertex = &crossings.back();
}

// With an edge-flag callback the tessellator gives separate triangles only.
void GLAPIENTRY IgnoreEdgeFlag(GLboolean, void*) {}

// The triangles that fill the contours by the nonzero winding rule,
// counter-clockwise seen from +z.
std::vector<OutlinePoint> Tessellate(const std::vector<Contour>& contours) {
  const std::unique_ptr<GLUtesselator, decltype(&gluDeleteTess)> tessellator(gluNewTess(), &gluDeleteTess);
  if (tessellator == nullptr) return {};
  GLUtesselator* tess = tessellator.get();
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  gluTessNormal(tess, 0, 0, 1);
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&AddVertex));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&AddCrossing));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&IgnoreEdgeFlag));

  size_t pointCount = 0;
  for (const Contour& contour : contours) pointCount += contour.size();
  std::vector<std::array<GLdouble, 3>> coordinates;
  coordinates.reserve(pointCount);  // they must stay where they are until the polygon ends
  Triangles triangles;
  gluTessBeginPolygon(tess, &triangles);
  for (const Contour& contour : contours) {
    gluTessBeginContour(tess);
    for (const OutlinePoint& point : contour) {
      coordinates.push_back({point.x, point.y, 0});
      gluTessVertex(tess, coordinates.back().data(), const_cast<OutlinePoint*>(&point));
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  return std::move(triangles.points);
}

// A face of the glyph at depth z; the back face turns the other way.
void DrawFace(const std::vector<OutlinePoint>& triangles, double z, bool back) {
  glNormal3f(0, 0, back ? -1.0f : 1.0f);
  glBegin(GL_TRIANGLES);
  for (size_t i = 0; i + 2 < triangles.size(); i += 3)
    for (size_t corner = 0; corner < 3; ++corner) {
      const OutlinePoint& point = triangles[i + (back ? 2 - corner : corner)];
      glVertex3d(point.x, point.y, z);
    }
  glEnd();
}

// The walls between the faces, one quad per contour line, facing away from
// the filled side.
void DrawWalls(const std::vector<Contour>& contours, double depth) {
  glBegin(GL_QUADS);
  for (const Contour& contour : contours)
    for (size_t i = 0; i < contour.size(); ++i) {
      const OutlinePoint& from = contour[i];
      const OutlinePoint& to = contour[(i + 1) % contour.size()];
      const double dx = to.x - from.x, dy = to.y - from.y, length = std::hypot(dx, dy);
      glNormal3d(dy / length, -dx / length, 0);
      glVertex3d(from.x, from.y, 0);
      glVertex3d(from.x, from.y, -depth);
      glVertex3d(to.x, to.y, -depth);
      glVertex3d(to.x, to.y, 0);
    }
  glEnd();
}

void DrawSolid(const std::vector<Contour>& contours, double extrusion) {
  const std::vector<OutlinePoint> triangles = Tessellate(contours);
  DrawFace(triangles, 0, false);
  if (extrusion == 0) return;
  DrawFace(triangles, -extrusion, true);
  DrawWalls(contours, extrusion);
}

void DrawLines(const std::vector<Contour>& contours) {
  for (const Contour& contour : contours) {
    glBegin(GL_LINE_LOOP);
    for (const OutlinePoint& point : contour) glVertex3d(point.x, point.y, 0);
    glEnd();
  }
}

}  // namespace

BOOL wglUseFontOutlinesA(HDC dc, DWORD first, DWORD count, DWORD listBase, float deviation,
                         float extrusion, int format, GLYPHMETRICSFLOAT* metrics) {
  if (!win32::ValidDC(dc)) return FALSE;
  const std::unique_ptr<win32::OutlineFont> font = win32::OutlineFont::Open(win32::SelectedFont(dc));
  if (font == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  for (DWORD i = 0; i < count; ++i) {
    const std::optional<GlyphOutline> glyph = font->Glyph(first + i, deviation);
    if (!glyph) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    glNewList(listBase + i, GL_COMPILE);
    if (format == WGL_FONT_LINES)
      DrawLines(glyph->contours);
    else
      DrawSolid(glyph->contours, extrusion);
    glTranslatef(glyph->metrics.gmfCellIncX, glyph->metrics.gmfCellIncY, 0);
    glEndList();
    if (metrics != nullptr) metrics[i] = glyph->metrics;
  }
  return TRUE;
}
