// The panel on Qt's offscreen platform, where its window is no X window.

#include "support/ScreenWindow.h"
#include "view/TOpenGLQXPanel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(PanelWithoutX, ReportsTheFailureAndStillPaints) {
  ScreenWindow window(32, 32);
  TOpenGLQXPanel panel(window.Widget());
  panel.SetBounds(0, 0, 32, 32);
  std::vector<std::string> errors;
  bool initialised = false;
  int paints = 0;
  panel.OnError = [&](TObject*) { errors.push_back(panel.errorText); };
  panel.OnInit = [&](TObject*) { initialised = true; };
  panel.OnPaint = [&](TObject*) { ++paints; };
  window.Show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return panel.HandleAllocated(); }));
  EXPECT_EQ(errors, (std::vector<std::string>{"ChoosePixelFormat:Invalid device context (DC) handle.\r\n",
                                              "Open GL Context Create Failed"}));
  EXPECT_FALSE(initialised);
  EXPECT_EQ(panel.hDC, nullptr);
  panel.Repaint();
  EXPECT_GE(paints, 1);
}

// The performance counter advances by step at every reading.
class SteppingCounter {
public:
  SteppingCounter() {
    win32::SetCounterClock([this] { return now += step; });
  }
  ~SteppingCounter() { win32::SetCounterClock(nullptr); }
  SteppingCounter(const SteppingCounter&) = delete;
  SteppingCounter& operator=(const SteppingCounter&) = delete;

  int64_t step = 0;

private:
  int64_t now = 0;
};

TEST(PanelWithoutX, FramesPerSecondFollowTheCounter) {
  SteppingCounter counter;
  ScreenWindow window(32, 32);
  TOpenGLQXPanel panel(window.Widget());
  panel.SetBounds(0, 0, 32, 32);
  panel.Fps_Enabled = true;
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  window.Show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return panel.HandleAllocated(); }));

  counter.step = frequency.QuadPart / 32;  // a paint takes a 32nd of a second
  panel.Repaint();
  EXPECT_EQ(panel.fps, 32);
  counter.step = 0;  // a paint too short to measure
  panel.Repaint();
  EXPECT_EQ(panel.fps, 32);
}

}  // namespace
