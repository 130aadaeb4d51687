#pragma once
// A top-level window on the X server for the controls of a test, and what the
// server shows in a window.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

class ScreenWindow {
public:
  ScreenWindow(int width, int height);
  ~ScreenWindow();
  ScreenWindow(const ScreenWindow&) = delete;
  ScreenWindow& operator=(const ScreenWindow&) = delete;

  QWidget* Widget() const { return widget_.get(); }
  // Shows the window and handles the events that follow.
  void Show();

private:
  std::unique_ptr<QWidget> widget_;
};

// Handles events until done() holds or two seconds have passed; returns done().
bool ProcessEventsUntil(const std::function<bool()>& done);

// The width and height of an X window as the server has it, in pixels of its
// screen; 0 x 0 when there is no such window.
std::array<int, 2> WindowSize(unsigned long window);
// The colour of a pixel of an X window as the server shows it, 0xRRGGBB.
uint32_t WindowPixel(unsigned long window, int x, int y);
// The colours of all pixels of the window's top-left width x height, row by
// row; empty when the window is not on the screen.
std::vector<uint32_t> WindowPixels(unsigned long window, int width, int height);

// What a test of this program did when run again in a process of its own,
// whose Qt takes its scale from the environment.
struct ScaledRun {
  bool passed = false;
  std::string output;  // its standard output
  // What follows tag and a space on each line of the output that starts so.
  std::vector<std::string> Reported(const std::string& tag) const;
};
// Runs the test ("Suite.Name") with Qt's scale settings replaced by
// variable=value.
ScaledRun RunScaled(const std::string& test, const std::string& variable, const std::string& value);
// Whether this process is a run of RunScaled.
bool IsScaledRun();
