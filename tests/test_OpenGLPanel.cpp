#include "support/ScreenWindow.h"
#include "view/TOpenGLQXPanel.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRed = 0xFF0000;

// A panel in a window on the screen, recording its events.
class PanelOnScreen : public ::testing::Test {
protected:
  // The panel fills the window. The callbacks are attached here, before Show, so that events fired
  // while the window and context are being created are recorded too.
  explicit PanelOnScreen(int width = 64, int height = 48) : window(width, height), panel(window.Widget()) {
    panel.SetBounds(0, 0, width, height);
    panel.OnPreInit = [this](TObject*) { events.push_back("preinit"); };
    panel.OnInit = [this](TObject*) {
      events.push_back("init");
      // The test for null matters: with no context at all both handles would be null and compare
      // equal.
      currentAtInit = wglGetCurrentContext() == panel.hRC && panel.hRC != nullptr;
    };
    panel.OnError = [this](TObject*) { errors.push_back(panel.errorText); };
  }

  // The main window's choices for its 3D view.
  void UseMainWindowFormat() {
    // Call this before Show: Windows lets a window's pixel format be set once, so later changes
    // would come too late for the context.
    panel.SetPFDFlags({f_PFD_DRAW_TO_WINDOW, f_PFD_SUPPORT_OPENGL, f_PFD_GENERIC_ACCELERATED,
                       f_PFD_DOUBLEBUFFER});
    panel.SetcColorBits(16);
    panel.SetcDepthBits(24);
    panel.SetcAccBits(0);
    panel.SetBorder(true);
  }

  // Shows the window and waits until it is on the screen and its first paints are done.
  void Show() {
    window.Show();
    // The native window handle stays null until Qt has created the window, hence the check before
    // isExposed.
    ProcessEventsUntil([this] {
      const QWindow* shown = window.Widget()->windowHandle();
      return panel.HandleAllocated() && shown != nullptr && shown->isExposed();
    });
    // One more round delivers paints still queued when the window became exposed.
    QApplication::processEvents();
  }

  // Paints once, the host clearing to red.
  void PaintRed() {
    // Replaces the paint handler and counts its calls. glFinish waits until the clear is carried
    // out, so that pixels read afterwards do not race with it. Whether the red reaches the screen
    // depends on the panel's swap mode.
    panel.OnPaint = [this](TObject*) {
      ++paints;
      glClearColor(1, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glFinish();
    };
    panel.Repaint();
  }

  // Must stay declared before the panel, whose constructor takes this window's widget. Members are
  // destroyed in reverse order, so the panel also goes before its parent.
  ScreenWindow window;
  TOpenGLQXPanel panel;
  std::vector<std::string> events;
  std::vector<std::string> errors;
  bool currentAtInit = false;
  int paints = 0;
};

GLint Integer(GLenum name) {
  // A query that GL rejects leaves the variable untouched, so the result is then 0.
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

TEST_F(PanelOnScreen, InitFiresWithTheMainWindowFormatCurrent) {
  UseMainWindowFormat();
  Show();
  // Comparing the whole list also proves that neither event fired twice.
  EXPECT_EQ(events, (std::vector<std::string>{"preinit", "init"}));
  EXPECT_TRUE(currentAtInit);
  EXPECT_TRUE(errors.empty());

  const DWORD wanted = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  // Masked, because the chosen format may carry further flags. The colour depth below is likewise
  // a minimum, since a 16-bit request can be met by a deeper format.
  EXPECT_EQ(panel.pfd.dwFlags & wanted, wanted);
  EXPECT_EQ(panel.pfd.iPixelType, PFD_TYPE_RGBA);
  EXPECT_GE(panel.pfd.cColorBits, 16);
  EXPECT_EQ(panel.pfd.cDepthBits, 24);
  // The description is the format the context really has.
  EXPECT_EQ(Integer(GL_DEPTH_BITS), panel.pfd.cDepthBits);
  EXPECT_EQ(Integer(GL_RED_BITS), panel.pfd.cRedBits);
  EXPECT_EQ(Integer(GL_GREEN_BITS), panel.pfd.cGreenBits);
  EXPECT_EQ(Integer(GL_BLUE_BITS), panel.pfd.cBlueBits);
  EXPECT_EQ(Integer(GL_DOUBLEBUFFER), GL_TRUE);
  // RGBA formats in true colour need no palette.
  EXPECT_EQ(panel.hPalette, nullptr);

  const HWND handle = panel.Handle();
  EXPECT_EQ(GetWindowLongA(handle, GWL_STYLE) & (WS_CLIPCHILDREN | WS_CLIPSIBLINGS),
            WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
  EXPECT_EQ(GetWindowLongA(handle, GWL_EXSTYLE), WS_EX_CLIENTEDGE);
}

struct SwapCase {
  TOpenGLSwapBuffers mode;
  bool shown;  // the frame reaches the screen
};

class PaintSwaps : public PanelOnScreen, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(PaintSwaps, OnlyAutoSwaps) {
  panel.GLSwapBuffers = GetParam().mode;
  Show();
  PaintRed();
  EXPECT_EQ(paints, 1);
  // Reads the middle of the 64 by 48 panel. In Manual mode the host here never swaps, so the red
  // stays in the back buffer and the screen shows something else.
  EXPECT_EQ(WindowPixel(panel.Handle(), 32, 24) == kRed, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Modes, PaintSwaps,
                         ::testing::Values(SwapCase{Auto, true}, SwapCase{Manual, false}));

TEST_F(PanelOnScreen, FailedChoiceReportsTwiceAndNeverInits) {
  panel.SetPixelType(f_PFD_TYPE_COLORINDEX);  // no colour-index formats on a true-colour screen
  Show();
  // Both messages come through OnError, in this order: the refused format first, then the context
  // that could not be made. "preinit" fires before the choice, so it is recorded even though
  // "init" is not.
  EXPECT_EQ(errors, (std::vector<std::string>{"ChoosePixelFormat:The pixel format is invalid.\r\n",
                                              "Open GL Context Create Failed"}));
  EXPECT_EQ(events, std::vector<std::string>{"preinit"});
  EXPECT_EQ(panel.hRC, nullptr);
  PaintRed();  // the host's paint still runs, without a context
  EXPECT_EQ(paints, 1);
}

TEST_F(PanelOnScreen, ResizeFiresOnResize) {
  Show();
  std::vector<int> widths;
  // Attached after Show, so sizes from the creation of the window are not recorded; one SetBounds
  // must then give exactly one event.
  panel.OnResize = [&](TObject*) { widths.push_back(panel.Width()); };
  panel.SetBounds(0, 0, 40, 30);
  EXPECT_EQ(widths, std::vector<int>{40});
}

// What the screen shows of a system colour, 0xRRGGBB.
uint32_t ScreenColour(TColor colour) { return ColorOf(colour).rgb() & 0xFFFFFF; }

class ClientEdge : public PanelOnScreen {
protected:
  ClientEdge() {
    // GL does not change the viewport of an existing context when its window changes size, so the
    // handler sets it. The sizes it sees are kept for ExpectEdge, which checks that the last one
    // was already the final client size.
    panel.OnResize = [this](TObject*) {
      glViewport(0, 0, panel.ClientWidth(), panel.ClientHeight());
      clientSizes.push_back({panel.ClientWidth(), panel.ClientHeight()});
    };
  }

  // The panel's pixels, the host clearing its window to red: the sunken edge
  // two pixels wide, or the window everywhere.
  void ExpectEdge(bool edged) {
    const int w = panel.Width(), h = panel.Height();
    const QWidget& frame = *panel.Widget();
    const uint32_t shadow = ScreenColour(clBtnShadow), highlight = ScreenColour(clBtnHighlight),
                   darkShadow = ScreenColour(cl3DDkShadow), light = ScreenColour(cl3DLight);
    // Two rings from the outside in, sampled at the middle of each side, then two opposite corners
    // of the client area. At 64 by 48 the right edge is at x = 63 and 62, the client area runs
    // from (2, 2) to (61, 45), and its size is 60 by 44.
    const struct {
      int x, y;
      uint32_t edgeColour;
    } pixels[] = {{0, h / 2, shadow},          {w / 2, 0, shadow},     {w - 1, h / 2, highlight},
                  {w / 2, h - 1, highlight},   {1, h / 2, darkShadow}, {w / 2, 1, darkShadow},
                  {w - 2, h / 2, light},       {w / 2, h - 2, light},  {2, 2, kRed},
                  {w - 3, h - 3, kRed}};
    const auto shown = [&](int x, int y) { return WindowPixel(frame.winId(), x, y); };
    PaintRed();
    // The screen may lag behind the paint, so wait for one pixel of the outer ring to take its
    // expected colour before comparing the rest.
    ProcessEventsUntil([&] { return shown(0, h / 2) == (edged ? shadow : kRed); });
    for (const auto& pixel : pixels)
      EXPECT_EQ(shown(pixel.x, pixel.y), edged ? pixel.edgeColour : kRed) << pixel.x << ", " << pixel.y;
    const std::array<int, 2> client = edged ? std::array<int, 2>{w - 4, h - 4} : std::array<int, 2>{w, h};
    EXPECT_EQ((std::array<int, 2>{panel.ClientWidth(), panel.ClientHeight()}), client);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(clientSizes.empty());
    EXPECT_EQ(clientSizes.back(), client);  // what OnResize saw last
  }

  std::vector<std::array<int, 2>> clientSizes;
};

TEST_F(ClientEdge, BorderSetBeforeTheWindowExistsIsDrawnFromTheStart) {
  panel.SetBorder(true);
  Show();
  ExpectEdge(true);
}

TEST_F(ClientEdge, BorderSetAtRunTimeComesAndGoes) {
  // One window goes through all three states, so the last check shows that the client area grows
  // back to the full size and the edge is painted over.
  Show();
  ExpectEdge(false);
  panel.SetBorder(true);
  ExpectEdge(true);
  panel.SetBorder(false);
  ExpectEdge(false);
}

TEST_F(ClientEdge, EdgeIsSunken) {
  // Light comes from the top left: the edge's top and left are the darker.
  EXPECT_LT(QColor(ScreenColour(clBtnShadow)).lightness(), QColor(ScreenColour(clBtnHighlight)).lightness());
  EXPECT_LT(QColor(ScreenColour(cl3DDkShadow)).lightness(), QColor(ScreenColour(cl3DLight)).lightness());
}

TEST_F(PanelOnScreen, PaletteMessagesKeepTheContextCurrent) {
  Show();
  // The last field preloads Result with 7 to show whether the handler writes it. The second field
  // names the window that caused the change: for the panel's own handle the message leaves Result
  // at 7, while the query below replaces it with 0.
  TMessage own{WM_PALETTECHANGED, panel.Handle(), 0, 7};
  panel.Dispatch(own);
  EXPECT_EQ(own.Result, 7);
  TMessage query{WM_QUERYNEWPALETTE, 0, 0, 7};
  panel.Dispatch(query);
  EXPECT_EQ(query.Result, 0);  // a true-colour screen changes no palette entry
  EXPECT_EQ(wglGetCurrentContext(), panel.hRC);
  EXPECT_TRUE(errors.empty());
}

// The first of the panel's block of 96 glyph lists, the list of glyph 32; 0
// when there is no such block. GL may give a block of lists any free names:
// Mesa 25 starts it at 32, Mesa 22 at 1.
GLuint FirstGlyphList() {
  GLuint first = 1;
  while (first <= 4096 && !glIsList(first)) ++first;
  // The whole run of 96 has to exist, so a stray single list is not taken for a font.
  for (GLuint list = first; list < first + 96; ++list)
    if (!glIsList(list)) return 0;
  return first;
}

TEST_F(PanelOnScreen, BitmapFontListsHoldGlyphs) {
  panel.Font2D_Enabled = true;
  Show();
  ASSERT_TRUE(errors.empty());
  const GLuint first = FirstGlyphList();
  ASSERT_NE(first, 0u);
  // With the default matrices the origin lies inside the view volume, which makes the raster
  // position valid; GL ignores bitmaps, and their advance, at an invalid one.
  glRasterPos2f(0, 0);
  GLfloat before[4], after[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, before);
  // 'A' is 65, so its list is the 34th of the block, first + 33.
  glCallList(first + 'A' - 32);
  glGetFloatv(GL_CURRENT_RASTER_POSITION, after);
  EXPECT_GT(after[0], before[0]);
}

// The bitmap glyph of c from the panel's bitmap font at the height, drawn in
// white on black at the window's bottom left: how far it moves the raster
// position and how many pixels it covers, in the window's pixels.
std::array<int, 2> BitmapGlyph(TOpenGLQXPanel& panel, int height, char c) {
  TFont font;
  font.Assign(*panel.Font2D_Type());
  font.Height = height;
  const auto glyph = panel.CreateFont2D(&font, c, 1);
  if (glyph == nullptr) return {0, 0};
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 1, 1);
  glRasterPos2f(0, 0);
  glCallList(glyph->listBase);
  GLfloat end[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, end);
  constexpr int kWidth = 64, kHeight = 40;
  std::vector<unsigned char> red(kWidth * kHeight);
  glReadPixels(0, 0, kWidth, kHeight, GL_RED, GL_UNSIGNED_BYTE, red.data());
  const auto covered = std::count_if(red.begin(), red.end(), [](unsigned char v) { return v > 127; });
  return {static_cast<int>(end[0]), static_cast<int>(covered)};
}

// Run by ScaledBitmapFont at a scale: a line per font height.
TEST_F(PanelOnScreen, BitmapGlyphsAreMeasured) {
  if (!IsScaledRun()) GTEST_SKIP() << "run by ScaledBitmapFont";
  Show();
  for (const int height : {-9, -18}) {
    const auto [advance, covered] = BitmapGlyph(panel, height, 'W');
    std::cout << "glyph " << height << " " << advance << " " << covered << std::endl;
  }
}

// The glyphs keep their size beside the window's other text, which Qt scales:
// at scale 2 a font is drawn as a font of twice its height is at scale 1.
TEST(ScaledBitmapFont, HasTheScreensPixels) {
  const auto glyphsAt = [](const char* factor) {
    const ScaledRun run = RunScaled("PanelOnScreen.BitmapGlyphsAreMeasured", "QT_SCALE_FACTOR", factor);
    EXPECT_TRUE(run.passed) << run.output;
    std::map<int, std::array<int, 2>> glyphs;
    for (const std::string& line : run.Reported("glyph")) {
      std::istringstream fields(line);
      int height;
      std::array<int, 2> glyph;
      if (fields >> height >> glyph[0] >> glyph[1]) glyphs[height] = glyph;
    }
    return glyphs;
  };
  auto atOne = glyphsAt("1"), atTwo = glyphsAt("2");
  EXPECT_GT(atOne[-9][1], 0);
  EXPECT_NE(atOne[-9], atOne[-18]);
  EXPECT_EQ(atTwo[-9], atOne[-18]);
}

TEST_F(PanelOnScreen, OutlineFontListsHoldGlyphs) {
  panel.Font3D_Enabled = true;
  Show();
  ASSERT_TRUE(errors.empty());
  const GLuint first = FirstGlyphList();
  ASSERT_NE(first, 0u);
  glMatrixMode(GL_MODELVIEW);
  // Start from identity, so that the matrix read back holds nothing but the movement made by the
  // list. GL stores matrices by column, which puts the x translation in element 12.
  glLoadIdentity();
  glCallList(first + 'W' - 32);
  GLfloat matrix[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
  EXPECT_NEAR(matrix[12], 1933 / 2048.0, 0.0001);  // Arial's advance of "W", in ems
}

// Pixels per em, and where the text starts, for drawing outline glyphs.
constexpr double kEm = 100;
// The pen starts 30 pixels, three tenths of an em, above the bottom so that descenders stay inside
// the window.
constexpr double kPenX = 10, kPenY = 30;
// Covers the codes 32 to 127.
constexpr int kFirstGlyph = 32, kGlyphCount = 96;

// A rectangle of the window in pixels, y upwards.
struct Box {
  double left, bottom, right, top;
};

// What a drawing covered, read back from the whole window.
class Coverage {
public:
  // The buffer has no padding between rows. GL's default pack alignment rounds a row up to a
  // multiple of four bytes, which changes nothing at 200 pixels (600 bytes); a width whose rows
  // are not such a multiple would need the alignment set to 1.
  Coverage(int width, int height) : width_(width), height_(height), rgb_(static_cast<size_t>(width * height * 3)) {
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb_.data());
  }

  bool Covered(int x, int y) const {
    // Points outside the window count as not covered. Red alone decides, since the drawings are
    // white or grey on black.
    return x >= 0 && y >= 0 && x < width_ && y < height_ && rgb_[static_cast<size_t>((y * width_ + x) * 3)] > 127;
  }

  // The pixels covered: their number and the box around them.
  int Count() const { return Walk([](int, int) {}); }
  Box Extent() const {
    // Starts inside out, so the first covered pixel sets all four sides. Right and top are the far
    // borders of a pixel: a single one at (5, 7) gives 5, 7, 6, 8. With nothing covered the box
    // stays inside out and fails comparison with any real one.
    Box box{1e9, 1e9, -1e9, -1e9};
    Walk([&](int x, int y) {
      box = {std::min<double>(box.left, x), std::min<double>(box.bottom, y), std::max<double>(box.right, x + 1),
             std::max<double>(box.top, y + 1)};
    });
    return box;
  }

private:
  // Calls visit for the covered pixels from the bottom row up and returns their number; Count and
  // Extent both rest on it.
  template <typename Visit>
  int Walk(Visit visit) const {
    int count = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (Covered(x, y)) {
          visit(x, y);
          ++count;
        }
    return count;
  }

  int width_, height_;
  std::vector<unsigned char> rgb_;
};

// Outline glyphs of the panel's 3D font ("Arial"), built with the finest deviation.
class OutlineGlyphs : public PanelOnScreen {
protected:
  OutlineGlyphs() : PanelOnScreen(200, 120) {}

  // Display lists belong to a context, so one must exist before Build. A fatal failure here makes
  // GoogleTest skip the test body.
  void SetUp() override {
    Show();
    ASSERT_NE(panel.hRC, nullptr);
  }

  // The caller owns the font. Its lists are deleted with it, so keep it alive for as long as Draw
  // calls them.
  std::unique_ptr<OpenGLQXFont3D> Build(int format) {
    return panel.CreateFont3D(panel.Font3D_Type(), kFirstGlyph, format, 0.1f, 0.0f, kGlyphCount);
  }

  // Valid for characters from font.first on: with a first of 32, 'H' (72) is entry 40.
  static const GLYPHMETRICSFLOAT& Metrics(const OpenGLQXFont3D& font, char c) { return font.metrics[c - font.first]; }

  // Draws the text in white on black, kEm pixels per em, back faces culled:
  // seen from the front, or turned by turn degrees about the upright line
  // through the middle of its black box and depth.
  Coverage Draw(const OpenGLQXFont3D& font, const std::string& text, double turn = 0) {
    const int w = panel.ClientWidth(), h = panel.ClientHeight();
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel. The depth range has to hold the turned solid as well, or its near and
    // far parts would be clipped away.
    glOrtho(0, w, 0, h, -20, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(kPenX, kPenY, 0);
    glScaled(kEm, kEm, kEm);
    const Box box = PredictedBox(font, text);
    const double middle = ((box.left + box.right) / 2 - kPenX) / kEm;
    // GL applies these to a vertex in reverse order: shift the middle to the origin, turn, shift
    // back. The middle is in ems from the pen, so a box from pixel 20 to 40 gives (30 - 10) / 100
    // = 0.2. The glyph reaches from depth 0 back to -extrusion, hence the half.
    glTranslated(middle, 0, -font.extrusion / 2);
    glRotated(turn, 0, 1, 0);
    glTranslated(-middle, 0, font.extrusion / 2);
    // A face wound the wrong way is culled when it should be seen, which leaves a gap that the
    // coverage tests can detect.
    glEnable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
    // Lets the bytes of the text select lists directly: 'H' becomes listBase - 32 + 72. When
    // listBase is below 32 the unsigned subtraction wraps, and adding the character code wraps it
    // back.
    glListBase(font.listBase - static_cast<GLuint>(font.first));
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
    glFinish();
    return Coverage(w, h);
  }

  // The box that the glyphs' black boxes predict for the text, in pixels.
  static Box PredictedBox(const OpenGLQXFont3D& font, const std::string& text) {
    Box box{1e9, 1e9, -1e9, -1e9};
    double pen = 0;
    for (const char c : text) {
      // The glyph origin is the top left corner of the black box, with y upwards, so the bottom is
      // found by subtracting the height. An origin of 0.7 and a height of 0.9 put it at -0.2 em,
      // which is pixel 30 - 20 = 10. The pen then moves on by the cell advance, not by the width
      // of the box.
      const GLYPHMETRICSFLOAT& m = Metrics(font, c);
      box = {std::min<double>(box.left, pen + m.gmfptGlyphOriginX),
             std::min<double>(box.bottom, m.gmfptGlyphOriginY - m.gmfBlackBoxY),
             std::max<double>(box.right, pen + m.gmfptGlyphOriginX + m.gmfBlackBoxX),
             std::max<double>(box.top, m.gmfptGlyphOriginY)};
      pen += m.gmfCellIncX;
    }
    return {kPenX + kEm * box.left, kPenY + kEm * box.bottom, kPenX + kEm * box.right, kPenY + kEm * box.top};
  }
};

TEST_F(OutlineGlyphs, PolygonsCoverTheBoxTheirMetricsPredict) {
  const auto font = Build(WGL_FONT_POLYGONS);
  ASSERT_NE(font, nullptr);
  const std::string text = "Hg";  // a curved descender after straight stems
  const Coverage drawn = Draw(*font, text);
  const Box predicted = PredictedBox(*font, text);
  const Box covered = drawn.Extent();
  // One pixel of tolerance, because an edge may fall inside a pixel that then counts as covered or
  // not.
  EXPECT_NEAR(covered.left, predicted.left, 1.0);
  EXPECT_NEAR(covered.bottom, predicted.bottom, 1.0);
  EXPECT_NEAR(covered.right, predicted.right, 1.0);
  EXPECT_NEAR(covered.top, predicted.top, 1.0);
  const double area = (predicted.right - predicted.left) * (predicted.top - predicted.bottom);
  EXPECT_GT(drawn.Count(), area / 4);  // filled, not outlined
}

TEST_F(OutlineGlyphs, MetricsAreInEmsWhateverTheFontHeight) {
  std::vector<float> capitalHeights;
  for (const int height : {-9, -90}) {
    panel.Font3D_Type()->Height = height;
    const auto font = Build(WGL_FONT_POLYGONS);
    ASSERT_NE(font, nullptr);
    capitalHeights.push_back(Metrics(*font, 'H').gmfBlackBoxY);
  }
  EXPECT_GT(capitalHeights[0], 0.6f);  // capitals stand about seven tenths of an em high
  EXPECT_LT(capitalHeights[0], 0.8f);
  // Exact equality: a font ten times as high must give the very same metrics, with no rounding to
  // its pixel size.
  EXPECT_EQ(capitalHeights[1], capitalHeights[0]);
}

TEST_F(OutlineGlyphs, EveryListEndsWithItsGlyphsAdvance) {
  const auto font = Build(WGL_FONT_POLYGONS);
  ASSERT_NE(font, nullptr);
  EXPECT_GT(Metrics(*font, 'W').gmfCellIncX, Metrics(*font, 'i').gmfCellIncX);
  EXPECT_NEAR(Metrics(*font, 'W').gmfCellIncX, 1933 / 2048.0, 0.0001);  // Arial's advance widths
  EXPECT_NEAR(Metrics(*font, 'i').gmfCellIncX, 455 / 2048.0, 0.0001);
  for (const char c : {'W', 'i'}) {
    glMatrixMode(GL_MODELVIEW);
    // Calling a list multiplies its translation onto the current matrix, so without this reset 'i'
    // would add to the advance of 'W'.
    glLoadIdentity();
    glCallList(font->listBase + static_cast<GLuint>(c - font->first));
    GLfloat matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    EXPECT_FLOAT_EQ(matrix[12], Metrics(*font, c).gmfCellIncX) << c;
    EXPECT_EQ(matrix[13], 0.0f) << c;
  }
}

struct FormatCase {
  const char* name;
  int format;
  bool filled;  // the middle of a stem is covered
};

class GlyphFormats : public OutlineGlyphs, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(GlyphFormats, LinesDrawTheOutlinesOnly) {
  const auto font = Build(GetParam().format);
  ASSERT_NE(font, nullptr);
  const Coverage drawn = Draw(*font, "I");
  const Box stem = PredictedBox(*font, "I");
  const Box covered = drawn.Extent();
  EXPECT_NEAR(covered.left, stem.left, 1.0);  // the outline is where the metrics say
  EXPECT_NEAR(covered.right, stem.right, 1.0);
  // Arial's "I" is a plain upright bar, so the centre of its box lies well within the stem: filled
  // polygons cover it, while lines leave it black.
  EXPECT_EQ(drawn.Covered(static_cast<int>((stem.left + stem.right) / 2), static_cast<int>((stem.bottom + stem.top) / 2)),
            GetParam().filled);
}

INSTANTIATE_TEST_SUITE_P(Formats, GlyphFormats,
                         ::testing::Values(FormatCase{"Polygons", WGL_FONT_POLYGONS, true},
                                           FormatCase{"Lines", WGL_FONT_LINES, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class GlyphSides : public OutlineGlyphs, public ::testing::WithParamInterface<double> {};

// The faces turned towards the viewer, and only they, make up the whole
// silhouette of the solid stem.
TEST_P(GlyphSides, EveryFaceLooksOutwards) {
  const double turn = GetParam();
  const auto font = Build(WGL_FONT_POLYGONS);
  ASSERT_NE(font, nullptr);
  const Box stem = PredictedBox(*font, "I");
  const Box covered = Draw(*font, "I", turn).Extent();
  const double radians = turn * M_PI / 180;
  // A block of width w and depth d turned by an angle shows w * |cos| + d * |sin|. With w = 20 and
  // d = 10, 60 degrees gives 10 + 8.7 = 18.7. A culled wall or face would make the drawing
  // narrower.
  const double width = std::abs((stem.right - stem.left) * std::cos(radians)) +
                       std::abs(kEm * font->extrusion * std::sin(radians));
  EXPECT_NEAR(covered.right - covered.left, width, 1.5);
  EXPECT_NEAR(covered.bottom, stem.bottom, 1.0);
  EXPECT_NEAR(covered.top, stem.top, 1.0);
}

// Front alone, front with one wall and then the other, back with a wall, and back alone.
INSTANTIATE_TEST_SUITE_P(Turns, GlyphSides, ::testing::Values(0.0, 60.0, -60.0, 120.0, 180.0));

class GlyphWalls : public OutlineGlyphs, public ::testing::WithParamInterface<double> {};

// Turned a quarter, the stem shows the viewer one of its side walls, and a
// light from the viewer's side lights it: the walls' normals point out.
TEST_P(GlyphWalls, AreLitFromOutside) {
  const auto font = Build(WGL_FONT_POLYGONS);
  ASSERT_NE(font, nullptr);
  glMatrixMode(GL_MODELVIEW);
  // GL transforms a light's position by the modelview matrix current at the time of the call, so
  // identity fixes the light relative to the viewer, and the turn that Draw applies later does not
  // move it. The zero in w makes it a direction rather than a point.
  glLoadIdentity();
  const GLfloat fromTheViewer[] = {0, 0, 1, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, fromTheViewer);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  glEnable(GL_NORMALIZE);  // the em scale shrinks the normals
  const Box stem = PredictedBox(*font, "I");
  // Under GL's default material a wall facing the light gets a diffuse 0.8, about 204 of 255,
  // which passes the threshold of 127 in Covered. With its normal pointing inwards it would get
  // the faint ambient light alone and count as black.
  const Coverage drawn = Draw(*font, "I", GetParam());
  ASSERT_GT(drawn.Count(), 0) << "nothing lit";
  const Box lit = drawn.Extent();
  // At a quarter turn the front and back are edge-on, so the visible width is the extrusion.
  EXPECT_NEAR(lit.right - lit.left, kEm * font->extrusion, 1.5);
  EXPECT_NEAR(lit.bottom, stem.bottom, 1.0);
  EXPECT_NEAR(lit.top, stem.top, 1.0);
}

INSTANTIATE_TEST_SUITE_P(LeftAndRight, GlyphWalls, ::testing::Values(90.0, -90.0));

TEST_F(OutlineGlyphs, DestroyingTheFontFreesItsLists) {
  auto font = Build(WGL_FONT_POLYGONS);
  ASSERT_NE(font, nullptr);
  // Copied first, because the font pointer is null after the reset. The context stays current, so
  // glIsList can still be asked.
  const GLuint listBase = font->listBase;
  for (GLuint i = 0; i < kGlyphCount; ++i) ASSERT_TRUE(glIsList(listBase + i)) << i;
  font.reset();
  for (GLuint i = 0; i < kGlyphCount; ++i) EXPECT_FALSE(glIsList(listBase + i)) << i;
}

TEST_F(PanelOnScreen, DestroyingTheWindowReleasesTheContext) {
  Show();
  panel.DestroyHandle();
  EXPECT_EQ(panel.hRC, nullptr);
  EXPECT_EQ(panel.hDC, nullptr);
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_TRUE(errors.empty());
}

struct FlagsCase {
  const char* name;
  TPFDFlagsSet before;  // set first
  TPFDFlagsSet value;
  TPFDFlagsSet stored;
};

class PFDFlagsSetter : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(PFDFlagsSetter, KeepsGdiAndDoubleBufferApart) {
  ScreenWindow window(8, 8);
  TOpenGLQXPanel panel(window.Widget());
  panel.SetPFDFlags(GetParam().before);
  // Set twice because the outcome depends on the flags already held when the new value arrives.
  panel.SetPFDFlags(GetParam().value);
  EXPECT_TRUE(panel.PFDFlags() == GetParam().stored);
}

const TPFDFlagsSet kDouble{f_PFD_SUPPORT_OPENGL, f_PFD_DOUBLEBUFFER};
const TPFDFlagsSet kGdi{f_PFD_SUPPORT_OPENGL, f_PFD_SUPPORT_GDI};
const TPFDFlagsSet kBoth{f_PFD_SUPPORT_OPENGL, f_PFD_SUPPORT_GDI, f_PFD_DOUBLEBUFFER};
const TPFDFlagsSet kNeither{f_PFD_SUPPORT_OPENGL};

// A value with exactly one of the two flags is stored as given. With both or neither, the panel
// switches to the one it did not hold before: after double buffering either value gives GDI, and
// after GDI either gives double buffering.
INSTANTIATE_TEST_SUITE_P(
    Rules, PFDFlagsSetter,
    ::testing::Values(FlagsCase{"BothAfterDoubleKeepsGdi", kDouble, kBoth, kGdi},
                      FlagsCase{"BothAfterGdiKeepsDouble", kGdi, kBoth, kDouble},
                      FlagsCase{"NeitherAfterGdiAddsDouble", kGdi, kNeither, kDouble},
                      FlagsCase{"NeitherAfterDoubleAddsGdi", kDouble, kNeither, kGdi},
                      FlagsCase{"OneOfThemIsStoredAsGiven", kDouble, kGdi, kGdi}),
    [](const auto& info) { return std::string(info.param.name); });

using Rgb = std::array<int, 3>;

struct RampCase {
  const char* name;
  BYTE colourBits;
  std::array<BYTE, 3> bits, shifts;  // red, green, blue
  // Pairs of a palette index and the colour expected there; just these samples are checked, not
  // the whole palette.
  std::vector<std::pair<unsigned, Rgb>> entries;
};

class ConstructPalette : public ::testing::TestWithParam<RampCase> {};

TEST_P(ConstructPalette, RampsEachComponentOverItsBits) {
  const RampCase& ramp = GetParam();
  ScreenWindow window(8, 8);
  TOpenGLQXPanel panel(window.Widget());
  PIXELFORMATDESCRIPTOR descriptor{};
  descriptor.cColorBits = ramp.colourBits;
  descriptor.cRedBits = ramp.bits[0];
  descriptor.cGreenBits = ramp.bits[1];
  descriptor.cBlueBits = ramp.bits[2];
  descriptor.cRedShift = ramp.shifts[0];
  descriptor.cGreenShift = ramp.shifts[1];
  descriptor.cBlueShift = ramp.shifts[2];
  ASSERT_TRUE(panel.ConstructPalette(descriptor));
  ASSERT_NE(panel.hPalette, nullptr);
  const std::vector<PALETTEENTRY>& entries = panel.hPalette->entries;
  // Eight colour bits make 256 entries. Fatal on a mismatch, because the samples below index into
  // the vector.
  ASSERT_EQ(entries.size(), 1u << ramp.colourBits);
  for (const auto& [index, rgb] : ramp.entries) {
    const PALETTEENTRY& e = entries[index];
    EXPECT_EQ((Rgb{e.peRed, e.peGreen, e.peBlue}), rgb) << index;
  }
  DeleteObject(panel.hPalette);
}

// Each component is cut from the index by its shift and width, then stretched to 0 to 255. In the
// 3-3-2 case 0x38 >> 3 is 7 of 7, full green, and 0x40 >> 6 is 1 of 3, blue 85. In the four-bit
// case index 5 is binary 0101: red 1 of 3 and green 1 of 3, so 85 each.
INSTANTIATE_TEST_SUITE_P(
    Formats, ConstructPalette,
    ::testing::Values(RampCase{"EightBits332", 8, {3, 3, 2}, {0, 3, 6},
                               {{255, {255, 255, 255}}, {7, {255, 0, 0}}, {0x38, {0, 255, 0}}, {0x40, {0, 0, 85}}}},
                      // A component without bits stays dark.
                      RampCase{"NoBlueBits", 4, {2, 2, 0}, {0, 2, 0},
                               {{0, {0, 0, 0}}, {5, {85, 85, 0}}, {15, {255, 255, 0}}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
