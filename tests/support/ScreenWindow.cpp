/*
 * Shows a test's widget in a window, reads back what the X server holds for a window, and reruns
 * one test under another Qt scale. Reads use a connection apart from Qt's and ignore X errors, so
 * a missing window gives zeros or nothing. The rerun starts this same executable with a marker
 * variable that IsScaledRun looks for, and reports through tagged lines of its output.
 */
#include "support/ScreenWindow.h"

#include "rtl/Files.h"
#include "vcl/Application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>

#include <cstdlib>
#include <sstream>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

ScreenWindow::ScreenWindow(int width, int height) {
  Application->Initialize();
  widget_ = std::make_unique<QWidget>();
  widget_->resize(width, height);
}

// Defined here because the unique_ptr needs the complete QWidget to delete it.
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
  // Asked once more, so a condition met by the last events before the time ran out still counts.
  return done();
}

namespace {

int IgnoreError(Display*, XErrorEvent*) { return 0; }

// Connects on first use and keeps the result, even a null one, for the whole process.
Display* ServerDisplay() {
  static Display* const display = XOpenDisplay(nullptr);
  return display;
}

// Calls request on the server; an error that it raises is ignored.
template <typename Request>
auto Ignoring(Display* display, Request request) {
  auto* previous = XSetErrorHandler(IgnoreError);
  const auto result = request();
  // Errors arrive asynchronously, so this round trip collects them while IgnoreError is still
  // installed. A late one would reach the previous handler, and Xlib's default handler ends the
  // process.
  XSync(display, False);
  XSetErrorHandler(previous);
  return result;
}

// The pixels of a part of an X window, row by row; none when the window is
// not on the screen.
std::vector<uint32_t> WindowRegion(unsigned long window, int x, int y, int width, int height) {
  Display* const display = ServerDisplay();
  if (display == nullptr || width <= 0 || height <= 0) return {};
  // A window that is not on the screen gives an error, and no image.
  XImage* image = Ignoring(display, [&] {
    return XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                     ZPixmap);
  });
  // The server also refuses a rectangle that reaches outside the window, so callers get all the
  // pixels or none.
  if (image == nullptr) return {};
  std::vector<uint32_t> pixels;
  // The mask drops the bits above the colour: 0xFF102030 becomes 0x102030.
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      pixels.push_back(static_cast<uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF));
  XDestroyImage(image);
  return pixels;
}

}  // namespace

std::array<int, 2> WindowSize(unsigned long window) {
  Display* const display = ServerDisplay();
  XWindowAttributes attributes;
  if (display == nullptr || !Ignoring(display, [&] { return XGetWindowAttributes(display, window, &attributes); }))
    return {0, 0};
  return {attributes.width, attributes.height};
}

uint32_t WindowPixel(unsigned long window, int x, int y) {
  const std::vector<uint32_t> pixel = WindowRegion(window, x, y, 1, 1);
  return pixel.empty() ? 0 : pixel[0];
}

std::vector<uint32_t> WindowPixels(unsigned long window, int width, int height) {
  return WindowRegion(window, 0, 0, width, height);
}

namespace {

constexpr char kScaledRun[] = "GARVEL_SCALED_RUN";

}  // namespace

ScaledRun RunScaled(const std::string& test, const std::string& variable, const std::string& value) {
  Application->Initialize();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* setting : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_SCALE_FACTOR_ROUNDING_POLICY",
                              "QT_ENABLE_HIGHDPI_SCALING", "QT_USE_PHYSICAL_DPI", "QT_FONT_DPI"})
    environment.remove(setting);
  // Inserted after the removals, because the variable may be one of those removed.
  environment.insert(QString::fromStdString(variable), QString::fromStdString(value));
  environment.insert(kScaledRun, "1");
  QProcess run;
  run.setProcessEnvironment(environment);
  run.start(QString::fromStdString(ExecutablePath()), {QString::fromStdString("--gtest_filter=" + test)});
  // A run that hangs is ended, and fails.
  const bool finished = run.waitForFinished(60000);
  if (!finished) run.kill();
  run.waitForFinished();
  const std::string output = run.readAllStandardOutput().toStdString();
  return {finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, output};
}

// With the tag "size", the line "size 10 20" gives "10 20", and "sizes 3" is skipped for want of
// the space.
std::vector<std::string> ScaledRun::Reported(const std::string& tag) const {
  std::istringstream lines(output);
  std::vector<std::string> reported;
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with(tag + " ")) reported.push_back(line.substr(tag.size() + 1));
  return reported;
}

bool IsScaledRun() { return std::getenv(kScaledRun) != nullptr; }
