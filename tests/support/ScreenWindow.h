#pragma once
// A top-level window on the X server for the controls of a test, and what the
// server shows in a window.

#include <cstdint>
#include <functional>
#include <memory>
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

// The colour of a pixel of an X window as the server shows it, 0xRRGGBB.
uint32_t WindowPixel(unsigned long window, int x, int y);
// The colours of all pixels of the window's top-left width x height, row by
// row; empty when the window is not on the screen.
std::vector<uint32_t> WindowPixels(unsigned long window, int width, int height);
