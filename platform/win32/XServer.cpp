/*
 * Keeps one X connection for the process, opened on first use, with a table of window pixel
 * formats and the GLX frame-buffer configs, which are queried once. A format number is a config's
 * index plus one, which leaves 0 free to mean none. An XErrorTrap puts syncs around requests and
 * reads the shared trapped flag.
 */
#include "win32/XServer.h"

#include <map>

namespace win32 {

namespace {

bool trapped = false;

int RecordError(Display*, XErrorEvent*) {
  trapped = true;
  return 0;
}

std::map<HWND, int>& PixelFormats() {
  static std::map<HWND, int> formats;
  return formats;
}

struct FrameBufferConfigs {
  GLXFBConfig* configs = nullptr;
  int count = 0;
};

const FrameBufferConfigs& Configs() {
  static const FrameBufferConfigs all = [] {
    FrameBufferConfigs found;
    if (Display* display = XDisplay())
      found.configs = glXGetFBConfigs(display, DefaultScreen(display), &found.count);
    return found;
  }();
  return all;
}

}  // namespace

Display* XDisplay() {
  static Display* const display = XOpenDisplay(nullptr);
  return display;
}

XErrorTrap::XErrorTrap() : previous_(XSetErrorHandler(RecordError)) {
  // Errors of earlier requests arrive during this sync and are cleared next, so they don't count.
  if (XDisplay() != nullptr) XSync(XDisplay(), False);
  trapped = false;
}

XErrorTrap::~XErrorTrap() {
  // Late errors must arrive before the old handler returns, because Xlib's default one ends the
  // process.
  if (XDisplay() != nullptr) XSync(XDisplay(), False);
  XSetErrorHandler(previous_);
}

bool XErrorTrap::Failed() {
  if (XDisplay() != nullptr) XSync(XDisplay(), False);
  return trapped;
}

int WindowPixelFormat(HWND window) {
  const auto found = PixelFormats().find(window);
  return found == PixelFormats().end() ? 0 : found->second;
}

void SetWindowPixelFormat(HWND window, int format) { PixelFormats()[window] = format; }

GLXFBConfig FrameBufferConfig(int format) {
  const FrameBufferConfigs& all = Configs();
  return format >= 1 && format <= all.count ? all.configs[format - 1] : nullptr;
}

int FrameBufferConfigCount() { return Configs().count; }

}  // namespace win32
