#include "support/ScreenWindow.h"
#include "view/TOpenGLQXPanel.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>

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

// The lowest display list name in use, 0 for none. GL may give a block of lists any free
// names: Mesa 25 starts a block of 96 at 32, Mesa 22 at 1.
GLuint FirstList() {
  for (GLuint list = 1; list <= 4096; ++list)
    if (glIsList(list)) return list;
  return 0;
}

TEST_F(PanelOnScreen, BitmapFontListsHoldGlyphs) {
  panel.Font2D_Enabled = true;
  Show();
  ASSERT_TRUE(errors.empty());
  const GLuint first = FirstList();  // the list of the first glyph, 32
  ASSERT_NE(first, 0u);
  for (GLuint list = first; list < first + 96; ++list) ASSERT_TRUE(glIsList(list)) << list;
  glRasterPos2f(0, 0);
  GLfloat before[4], after[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, before);
  glCallList(first + 'A' - 32);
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
