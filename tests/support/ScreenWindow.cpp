/*
 * Shows a Qt window and reads pixels back from the X server over a connection of its own, so the
 * result is what the server holds and not what Qt meant to draw. Drawing has to be processed, for
 * instance with ProcessEventsUntil, before pixels are read.
 */
#include "support/ScreenWindow.h"

#include "vcl/Application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

ScreenWindow::ScreenWindow(int width, int height) {
  Application->Initialize();
  widget_ = std::make_unique<QWidget>();
  widget_->resize(width, height);
}

ScreenWindow::~ScreenWindow() = default;

void ScreenWindow::Show() {
  widget_->show();
  ProcessEventsUntil([this] { return widget_->isVisible(); });
  QApplication::processEvents();
}

bool ProcessEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  // Asked once more, so a condition met in the last round still counts; done must bear repeated
  // calls.
  return done();
}

namespace {

int IgnoreError(Display*, XErrorEvent*) { return 0; }

// The pixels of a part of an X window, row by row; none when the window is
// not on the screen.
std::vector<uint32_t> WindowRegion(unsigned long window, int x, int y, int width, int height) {
  // Opened on the first call and kept for later ones.
  static Display* const display = XOpenDisplay(nullptr);
  if (display == nullptr || width <= 0 || height <= 0) return {};
  // A window that is not on the screen gives an error, and no image.
  auto* previous = XSetErrorHandler(IgnoreError);
  XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  // The handler applies to the whole process. Waiting for the server here lets pending errors
  // reach IgnoreError before the previous handler returns.
  XSync(display, False);
  XSetErrorHandler(previous);
  if (image == nullptr) return {};
  std::vector<uint32_t> pixels;
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      pixels.push_back(static_cast<uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF));
  XDestroyImage(image);
  return pixels;
}

}  // namespace

uint32_t WindowPixel(unsigned long window, int x, int y) {
  const std::vector<uint32_t> pixel = WindowRegion(window, x, y, 1, 1);
  // A pixel that cannot be read gives 0, the same as black.
  return pixel.empty() ? 0 : pixel[0];
}

std::vector<uint32_t> WindowPixels(unsigned long window, int width, int height) {
  return WindowRegion(window, 0, 0, width, height);
}
