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
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRed = 0xFF0000;

// A panel in a window on the screen, recording its events.
class PanelOnScreen : public ::testing::Test {
protected:
  PanelOnScreen() : window(64, 48), panel(window.Widget()) {
    panel.SetBounds(0, 0, 64, 48);
    panel.OnPreInit = [this](TObject*) { events.push_back("preinit"); };
    panel.OnInit = [this](TObject*) {
      events.push_back("init");
      currentAtInit = wglGetCurrentContext() == panel.hRC && panel.hRC != nullptr;
    };
    panel.OnError = [this](TObject*) { errors.push_back(panel.errorText); };
  }

  // The main window's choices for its 3D view.
  void UseMainWindowFormat() {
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
    ProcessEventsUntil([this] {
      const QWindow* shown = window.Widget()->windowHandle();
      return panel.HandleAllocated() && shown != nullptr && shown->isExposed();
    });
    QApplication::processEvents();
  }

  // Paints once, the host clearing to red.
  void PaintRed() {
    panel.OnPaint = [this](TObject*) {
      ++paints;
      glClearColor(1, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glFinish();
    };
    panel.Repaint();
  }

  ScreenWindow window;
  TOpenGLQXPanel panel;
  std::vector<std::string> events;
  std::vector<std::string> errors;
  bool currentAtInit = false;
  int paints = 0;
};

GLint Integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

TEST_F(PanelOnScreen, InitFiresWithTheMainWindowFormatCurrent) {
  UseMainWindowFormat();
  Show();
  EXPECT_EQ(events, (std::vector<std::string>{"preinit", "init"}));
  EXPECT_TRUE(currentAtInit);
  EXPECT_TRUE(errors.empty());

  const DWORD wanted = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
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
  EXPECT_EQ(WindowPixel(panel.Handle(), 32, 24) == kRed, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Modes, PaintSwaps,
                         ::testing::Values(SwapCase{Auto, true}, SwapCase{Manual, false}));

TEST_F(PanelOnScreen, FailedChoiceReportsTwiceAndNeverInits) {
  panel.SetPixelType(f_PFD_TYPE_COLORINDEX);  // no colour-index formats on a true-colour screen
  Show();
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
  panel.OnResize = [&](TObject*) { widths.push_back(panel.Width()); };
  panel.SetBounds(0, 0, 40, 30);
  EXPECT_EQ(widths, std::vector<int>{40});
}

// What the screen shows of a system colour, 0xRRGGBB.
uint32_t ScreenColour(TColor colour, const QWidget& widget) {
  return ColorOf(colour, widget.palette()).rgb() & 0xFFFFFF;
}

class ClientEdge : public PanelOnScreen {
protected:
  ClientEdge() {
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
    const uint32_t shadow = ScreenColour(clBtnShadow, frame), highlight = ScreenColour(clBtnHighlight, frame),
                   darkShadow = ScreenColour(cl3DDkShadow, frame), light = ScreenColour(cl3DLight, frame);
    const struct {
      int x, y;
      uint32_t edgeColour;
    } pixels[] = {{0, h / 2, shadow},          {w / 2, 0, shadow},     {w - 1, h / 2, highlight},
                  {w / 2, h - 1, highlight},   {1, h / 2, darkShadow}, {w / 2, 1, darkShadow},
                  {w - 2, h / 2, light},       {w / 2, h - 2, light},  {2, 2, kRed},
                  {w - 3, h - 3, kRed}};
    const auto shown = [&](int x, int y) { return WindowPixel(frame.winId(), x, y); };
    PaintRed();
    ProcessEventsUntil([&] { return shown(0, h / 2) == (edged ? shadow : kRed); });
    for (const auto& pixel : pixels)
      EXPECT_EQ(shown(pixel.x, pixel.y), edged ? pixel.edgeColour : kRed) << pixel.x << ", " << pixel.y;
    const std::array<int, 2> client = edged ? std::array<int, 2>{w - 4, h - 4} : std::array<int, 2>{w, h};
    EXPECT_EQ((std::array<int, 2>{panel.ClientWidth(), panel.ClientHeight()}), client);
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
  Show();
  ExpectEdge(false);
  panel.SetBorder(true);
  ExpectEdge(true);
  panel.SetBorder(false);
  ExpectEdge(false);
}

TEST_F(ClientEdge, EdgeIsSunken) {
  const QWidget& frame = *panel.Widget();
  // Light comes from the top left: the edge's top and left are the darker.
  EXPECT_LT(QColor(ScreenColour(clBtnShadow, frame)).lightness(), QColor(ScreenColour(clBtnHighlight, frame)).lightness());
  EXPECT_LT(QColor(ScreenColour(cl3DDkShadow, frame)).lightness(), QColor(ScreenColour(cl3DLight, frame)).lightness());
}

TEST_F(PanelOnScreen, PaletteMessagesKeepTheContextCurrent) {
  Show();
  TMessage own{WM_PALETTECHANGED, panel.Handle(), 0, 7};
  panel.Dispatch(own);
  EXPECT_EQ(own.Result, 7);
  TMessage query{WM_QUERYNEWPALETTE, 0, 0, 7};
  panel.Dispatch(query);
  EXPECT_EQ(query.Result, 0);  // a true-colour screen changes no palette entry
  EXPECT_EQ(wglGetCurrentContext(), panel.hRC);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PanelOnScreen, BitmapFontListsHoldGlyphs) {
  panel.Font2D_Enabled = true;
  Show();
  ASSERT_TRUE(errors.empty());
  for (GLuint list = 1; list <= 96; ++list) ASSERT_TRUE(glIsList(list)) << list;
  glRasterPos2f(0, 0);
  GLfloat before[4], after[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, before);
  glCallList(1 + 'A' - 32);  // the lists start at the first glyph, 32
  glGetFloatv(GL_CURRENT_RASTER_POSITION, after);
  EXPECT_GT(after[0], before[0]);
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
  panel.SetPFDFlags(GetParam().value);
  EXPECT_TRUE(panel.PFDFlags() == GetParam().stored);
}

const TPFDFlagsSet kDouble{f_PFD_SUPPORT_OPENGL, f_PFD_DOUBLEBUFFER};
const TPFDFlagsSet kGdi{f_PFD_SUPPORT_OPENGL, f_PFD_SUPPORT_GDI};
const TPFDFlagsSet kBoth{f_PFD_SUPPORT_OPENGL, f_PFD_SUPPORT_GDI, f_PFD_DOUBLEBUFFER};
const TPFDFlagsSet kNeither{f_PFD_SUPPORT_OPENGL};

INSTANTIATE_TEST_SUITE_P(
    Rules, PFDFlagsSetter,
    ::testing::Values(FlagsCase{"BothAfterDoubleKeepsGdi", kDouble, kBoth, kGdi},
                      FlagsCase{"BothAfterGdiKeepsDouble", kGdi, kBoth, kDouble},
                      FlagsCase{"NeitherAfterGdiAddsDouble", kGdi, kNeither, kDouble},
                      FlagsCase{"NeitherAfterDoubleAddsGdi", kDouble, kNeither, kGdi},
                      FlagsCase{"OneOfThemIsStoredAsGiven", kDouble, kGdi, kGdi}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConstructPalette, EightBitFormatGivesTheRamp) {
  ScreenWindow window(8, 8);
  TOpenGLQXPanel panel(window.Widget());
  PIXELFORMATDESCRIPTOR descriptor{};
  descriptor.cColorBits = 8;
  descriptor.cRedBits = 3;
  descriptor.cRedShift = 0;
  descriptor.cGreenBits = 3;
  descriptor.cGreenShift = 3;
  descriptor.cBlueBits = 2;
  descriptor.cBlueShift = 6;
  ASSERT_TRUE(panel.ConstructPalette(descriptor));
  ASSERT_NE(panel.hPalette, nullptr);
  const std::vector<PALETTEENTRY>& entries = panel.hPalette->entries;
  ASSERT_EQ(entries.size(), 256u);
  const auto rgb = [](const PALETTEENTRY& e) { return std::vector<int>{e.peRed, e.peGreen, e.peBlue}; };
  EXPECT_EQ(rgb(entries[255]), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(rgb(entries[7]), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(rgb(entries[0x38]), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(rgb(entries[0x40]), (std::vector<int>{0, 0, 85}));
  DeleteObject(panel.hPalette);
}

}  // namespace
