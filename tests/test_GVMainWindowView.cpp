// The main window on the X screen: its 3D view shows the data the form holds.

#include "support/MainWindowFixture.h"
#include "support/ScreenWindow.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

// The colour the view is cleared to: green 0.3.
bool IsBackground(uint32_t pixel) { return (pixel & 0xFF00FF) == 0 && std::abs(int((pixel >> 8) & 0xFF) - 77) <= 2; }

class MainWindowView : public MainWindow {
protected:
  // Shows the form and turns the view to face the cars' triangles.
  void Show() {
    Start();
    form->Show();
    ASSERT_TRUE(ProcessEventsUntil([this] { return form->tools.glPanel != nullptr; }));
    form->tools.openGL.rotX = 0;
    form->tools.openGL.rotY = 0;
  }

  // Whether the view shows more than its background (its edges left out).
  bool ShowsSomething() const {
    const HWND view = form->pnlOpenGL->Handle();
    const auto [width, height] = WindowSize(view);
    const auto pixels = WindowPixels(view, width, height);
    if (pixels.empty()) return false;
    for (int y = 4; y < height - 4; ++y)
      for (int x = 4; x < width - 4; ++x)
        if (!IsBackground(pixels[static_cast<size_t>(y * width + x)])) return true;
    return false;
  }
};

TEST_F(MainWindowView, IsRedrawnEmptyWhenTheCarGoes) {
  struct Case {
    const char* what;
    std::function<void()> leaveTheCar;
  };
  const Entries drawn = Car("cara", "A", {"red"});
  const Case cases[] = {
      {"a folder without archives",
       [this] {
         std::filesystem::create_directory(dir.Path() + "nothing");
         form->directoryList->SetDirectory(dir.Path() + "nothing");
       }},
      {"an archive without cars", [this] { Choose({{"geometry/cara.pkg", PaintedGeometry({"cara_red"})}}, "none.ar"); }},
      {"a file that is no ZIP",
       [this] {
         WriteWholeFile(dir.File("junk.ar"), "no archive at all");
         ChooseFile("junk.ar");
       }},
      {"a DAVE file",
       [this] {
         WriteWholeFile(dir.File("dave.ar"), "DAVE" + ReadWholeFile(dir.File("cars.ar")));
         ChooseFile("dave.ar");
       }},
      {"a car that cannot be extracted",
       [this, &drawn] {
         Choose(Joined({drawn, {{"tune/broken.info", InfoFile("B", {"red"})}}}));
         ASSERT_TRUE(ProcessEventsUntil([this] { return ShowsSomething(); }));
         form->listViewCars->SetItemIndex(1);
       }},
  };
  Show();
  for (const Case& c : cases) {
    Choose(drawn);
    ASSERT_TRUE(ProcessEventsUntil([this] { return ShowsSomething(); })) << c.what;
    c.leaveTheCar();
    EXPECT_TRUE(ProcessEventsUntil([this] { return !ShowsSomething(); })) << c.what;
  }
}

}  // namespace
