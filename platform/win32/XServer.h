#pragma once
// What the stand-in keeps behind its handles: one X connection of its own,
// the device contexts, windows and rendering contexts.

#include "win32/Windows.h"

#include <X11/Xlib.h>
#include <GL/glx.h>

namespace win32 {

// The stand-in's X connection, opened on first use; null without an X server.
Display* XDisplay();

// Catches the X errors of the requests made while it lives.
class XErrorTrap {
public:
  XErrorTrap();
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
  // Waits for the server and tells whether any request failed.
  bool Failed();

private:
  int (*previous_)(Display*, XErrorEvent*);
};

// The pixel format set on a window (0: none).
int WindowPixelFormat(HWND window);
void SetWindowPixelFormat(HWND window, int format);

// The frame-buffer config of a format numbered from 1; null outside.
GLXFBConfig FrameBufferConfig(int format);
int FrameBufferConfigCount();

bool IsLiveObject(HGDIOBJ object);

}  // namespace win32

struct DeviceContext {
  HWND window = 0;
  HPALETTE palette = nullptr;
  HFONT font = nullptr;
};

struct GLRenderingContext {
  GLXContext context = nullptr;
};

namespace win32 {
bool IsLiveDC(HDC dc);
// Whether the device context is live and the X server there; when not, sets
// ERROR_DC_NOT_FOUND.
bool ValidDC(HDC dc);
// The logical font selected into a live device context; the default one when
// none is.
LOGFONTA SelectedFont(HDC dc);
}  // namespace win32
