// The panel on Qt's offscreen platform, where its window is no X window.

#include "support/ScreenWindow.h"
#include "view/TOpenGLQXPanel.h"

#include <gtest/gtest.h>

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

}  // namespace
