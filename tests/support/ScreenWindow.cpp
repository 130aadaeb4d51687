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
  return done();
}

namespace {

int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

uint32_t WindowPixel(unsigned long window, int x, int y) {
  static Display* const display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0;
  // A window that is not on the screen gives an error, and no image.
  auto* previous = XSetErrorHandler(IgnoreError);
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (image == nullptr) return 0;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return static_cast<uint32_t>(pixel & 0xFFFFFF);
}
