// Pixel formats, buffer swaps and rendering contexts over GLX.

#include "rtl/Text.h"
#include "win32/XServer.h"

#include <X11/Xutil.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

using win32::FrameBufferConfig;
using win32::ValidDC;
using win32::XDisplay;

int ConfigAttribute(GLXFBConfig config, int attribute) {
  int value = 0;
  glXGetFBConfigAttrib(XDisplay(), config, attribute, &value);
  return value;
}

// Clamps instead of casting straight away, since 256 would otherwise wrap to 0.
BYTE ByteOf(int value) { return static_cast<BYTE>(value < 0 ? 0 : value > 255 ? 255 : value); }

BYTE ShiftOf(unsigned long mask) {
  // An empty mask has no set bit to stop the loop below. For 0xFF0000 the loop runs 16 times and
  // returns 16.
  if (mask == 0) return 0;
  BYTE shift = 0;
  while ((mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

PIXELFORMATDESCRIPTOR Describe(GLXFBConfig config) {
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  const int drawable = ConfigAttribute(config, GLX_DRAWABLE_TYPE);
  const bool doubleBuffer = ConfigAttribute(config, GLX_DOUBLEBUFFER) != 0;
  pfd.dwFlags = PFD_SUPPORT_OPENGL;
  if (drawable & GLX_WINDOW_BIT) pfd.dwFlags |= PFD_DRAW_TO_WINDOW;
  if (drawable & GLX_PIXMAP_BIT) pfd.dwFlags |= PFD_DRAW_TO_BITMAP;
  // Reports one of the two, so a double-buffered format is not offered for GDI drawing.
  pfd.dwFlags |= doubleBuffer ? PFD_DOUBLEBUFFER : PFD_SUPPORT_GDI;
  if (ConfigAttribute(config, GLX_STEREO)) pfd.dwFlags |= PFD_STEREO;
  if (ConfigAttribute(config, GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG) pfd.dwFlags |= PFD_GENERIC_FORMAT;

  const bool rgba = (ConfigAttribute(config, GLX_RENDER_TYPE) & GLX_RGBA_BIT) != 0;
  pfd.iPixelType = rgba ? PFD_TYPE_RGBA : PFD_TYPE_COLORINDEX;
  pfd.cRedBits = ByteOf(ConfigAttribute(config, GLX_RED_SIZE));
  pfd.cGreenBits = ByteOf(ConfigAttribute(config, GLX_GREEN_SIZE));
  pfd.cBlueBits = ByteOf(ConfigAttribute(config, GLX_BLUE_SIZE));
  pfd.cAlphaBits = ByteOf(ConfigAttribute(config, GLX_ALPHA_SIZE));
  // Alpha is left out of the RGBA count: 8 bits in each of four channels gives 24, not 32. A
  // colour-index format has no channels to add, so its buffer size is used.
  pfd.cColorBits = rgba ? ByteOf(pfd.cRedBits + pfd.cGreenBits + pfd.cBlueBits)
                        : ByteOf(ConfigAttribute(config, GLX_BUFFER_SIZE));
  pfd.cAccumRedBits = ByteOf(ConfigAttribute(config, GLX_ACCUM_RED_SIZE));
  pfd.cAccumGreenBits = ByteOf(ConfigAttribute(config, GLX_ACCUM_GREEN_SIZE));
  pfd.cAccumBlueBits = ByteOf(ConfigAttribute(config, GLX_ACCUM_BLUE_SIZE));
  pfd.cAccumAlphaBits = ByteOf(ConfigAttribute(config, GLX_ACCUM_ALPHA_SIZE));
  pfd.cAccumBits = ByteOf(pfd.cAccumRedBits + pfd.cAccumGreenBits + pfd.cAccumBlueBits +
                          pfd.cAccumAlphaBits);
  pfd.cDepthBits = ByteOf(ConfigAttribute(config, GLX_DEPTH_SIZE));
  pfd.cStencilBits = ByteOf(ConfigAttribute(config, GLX_STENCIL_SIZE));
  pfd.cAuxBuffers = ByteOf(ConfigAttribute(config, GLX_AUX_BUFFERS));
  pfd.iLayerType = PFD_MAIN_PLANE;

  // A config without an X visual leaves the shifts and dwVisibleMask at 0. The returned structure
  // is ours to release with XFree.
  if (XVisualInfo* visual = glXGetVisualFromFBConfig(XDisplay(), config)) {
    pfd.cRedShift = ShiftOf(visual->red_mask);
    pfd.cGreenShift = ShiftOf(visual->green_mask);
    pfd.cBlueShift = ShiftOf(visual->blue_mask);
    pfd.dwVisibleMask = static_cast<DWORD>(visual->visualid);
    if (visual->c_class == PseudoColor || visual->c_class == GrayScale) pfd.dwFlags |= PFD_NEED_PALETTE;
    XFree(visual);
  }
  return pfd;
}

// Returns 0 when the window cannot be queried, which DrawsOnWindow then refuses.
VisualID WindowVisual(HWND window) {
  XWindowAttributes attributes;
  win32::XErrorTrap trap;
  if (!XGetWindowAttributes(XDisplay(), window, &attributes) || trap.Failed()) return 0;
  return XVisualIDFromVisual(attributes.visual);
}

// Whether a window of the visual can show what a config draws.
bool DrawsOnWindow(GLXFBConfig config, VisualID visual) {
  // The test for 0 matters because a config without a visual also reports ID 0 and would otherwise
  // match a failed query. An X window's visual is fixed at creation, so the config has to fit the
  // window.
  return visual != 0 && (ConfigAttribute(config, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) &&
         static_cast<VisualID>(ConfigAttribute(config, GLX_VISUAL_ID)) == visual;
}

// How far what a config has lies from what was asked; having less counts more.
int Distance(int have, int want) { return have >= want ? have - want : (want - have) * 8; }

// Lower is better. With 24 depth bits wanted, 32 costs 8 and 16 costs 64. A wrong buffering or
// stereo flag costs 1000, more than fewer than 125 missing bits together.
int Mismatch(const PIXELFORMATDESCRIPTOR& have, const PIXELFORMATDESCRIPTOR& want) {
  int penalty = Distance(have.cColorBits, want.cColorBits) + Distance(have.cAlphaBits, want.cAlphaBits) +
                Distance(have.cDepthBits, want.cDepthBits) + Distance(have.cAccumBits, want.cAccumBits) +
                Distance(have.cStencilBits, want.cStencilBits);
  for (DWORD flag : {PFD_DOUBLEBUFFER, PFD_STEREO})
    if ((have.dwFlags & flag) != (want.dwFlags & flag)) penalty += 1000;
  return penalty;
}

std::set<HGLRC>& LiveContexts() {
  static std::set<HGLRC> contexts;
  return contexts;
}

// The pair from the last successful wglMakeCurrent. GLX's own binding can change without these
// two, so wglGetCurrentContext checks them against it.
HDC currentDC = nullptr;
HGLRC currentRC = nullptr;

// X font names to try for a logical font, the closest first.
std::vector<std::string> XFontNames(const LOGFONTA& font) {
  const std::string family = LowerCase(win32::FaceName(font));
  const std::string weight = font.lfWeight >= 600 ? "bold" : "medium";
  const std::string slant = font.lfItalic ? "i" : "r";
  // Only the magnitude of the height counts, so -16 and 16 both ask for 16 pixels; 0 means 12.
  const std::string pixels = std::to_string(font.lfHeight == 0 ? 12 : std::abs(font.lfHeight));
  // Each name asks for less than the one before: the second gives up weight, slant and character
  // set, the third the family, and the last is a plain server alias. Bold "Arial" at -16 starts
  // with "-*-arial-bold-r-*--16-*-*-*-*-*-iso8859-1".
  return {"-*-" + family + "-" + weight + "-" + slant + "-*--" + pixels + "-*-*-*-*-*-iso8859-1",
          "-*-" + family + "-*-*-*--" + pixels + "-*-*-*-*-*-*-*",
          "-*-*-medium-r-*--" + pixels + "-*-*-*-*-*-iso8859-1", "fixed"};
}

}  // namespace

// Pixel type and drawing targets are hard requirements that rule a format out; the remaining
// differences only add to its penalty. Formats count from 1, which leaves 0 free to mean that none
// fits.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* want) {
  if (!ValidDC(dc) || want == nullptr) return 0;
  const VisualID visual = WindowVisual(dc->window);
  int best = 0;
  int bestPenalty = 0;
  for (int format = 1; format <= win32::FrameBufferConfigCount(); ++format) {
    const GLXFBConfig config = FrameBufferConfig(format);
    const PIXELFORMATDESCRIPTOR have = Describe(config);
    if (have.iPixelType != want->iPixelType) continue;
    // Being able to draw on windows in general is not enough; the config must match this window's
    // visual.
    if ((want->dwFlags & PFD_DRAW_TO_WINDOW) && !DrawsOnWindow(config, visual)) continue;
    if ((want->dwFlags & PFD_DRAW_TO_BITMAP) && !(have.dwFlags & PFD_DRAW_TO_BITMAP)) continue;
    const int penalty = Mismatch(have, *want);
    // The strict comparison keeps the lowest-numbered format on a tie.
    if (best == 0 || penalty < bestPenalty) {
      best = format;
      bestPenalty = penalty;
    }
  }
  if (best == 0) SetLastError(ERROR_INVALID_PIXEL_FORMAT);
  return best;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
  if (!ValidDC(dc)) return FALSE;
  const GLXFBConfig config = FrameBufferConfig(format);
  if (config == nullptr || !DrawsOnWindow(config, WindowVisual(dc->window))) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  // Stored for the window and not the device context, so another context obtained for the same
  // window finds the same format.
  win32::SetWindowPixelFormat(dc->window, format);
  return TRUE;
}

int DescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR* descriptor) {
  if (!ValidDC(dc)) return 0;
  // A null descriptor asks just for the count, and format is then not checked.
  if (descriptor != nullptr) {
    const GLXFBConfig config = FrameBufferConfig(format);
    if (config == nullptr || size < sizeof *descriptor) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    *descriptor = Describe(config);
  }
  return win32::FrameBufferConfigCount();
}

BOOL SwapBuffers(HDC dc) {
  if (!ValidDC(dc)) return FALSE;
  glXSwapBuffers(XDisplay(), dc->window);
  XSync(XDisplay(), False);  // the frame is on the screen when this returns
  return TRUE;
}

HGLRC wglCreateContext(HDC dc) {
  if (!ValidDC(dc)) return nullptr;
  // Reads what SetPixelFormat stored for the window, so that call has to come first.
  const GLXFBConfig config = FrameBufferConfig(win32::WindowPixelFormat(dc->window));
  if (config == nullptr) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return nullptr;
  }
  const int renderType =
      (ConfigAttribute(config, GLX_RENDER_TYPE) & GLX_RGBA_BIT) ? GLX_RGBA_TYPE : GLX_COLOR_INDEX_TYPE;
  win32::XErrorTrap trap;
  GLXContext context = glXCreateNewContext(XDisplay(), config, renderType, nullptr, True);
  // Both tests are needed: GLX can hand back a context although the server refused the request,
  // and that one must still be destroyed.
  if (trap.Failed() || context == nullptr) {
    if (context != nullptr) glXDestroyContext(XDisplay(), context);
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return nullptr;
  }
  HGLRC rc = new GLRenderingContext{context};
  LiveContexts().insert(rc);
  return rc;
}

BOOL wglDeleteContext(HGLRC rc) {
  if (LiveContexts().count(rc) == 0 || XDisplay() == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Unbinding comes first, because currentRC would otherwise go on pointing at the object deleted
  // below.
  if (rc == currentRC) wglMakeCurrent(nullptr, nullptr);
  glXDestroyContext(XDisplay(), rc->context);
  LiveContexts().erase(rc);
  delete rc;
  return TRUE;
}

BOOL wglMakeCurrent(HDC dc, HGLRC rc) {
  if (XDisplay() == nullptr) {
    SetLastError(ERROR_DC_NOT_FOUND);
    return FALSE;
  }
  // A null context releases the current one whatever dc is, so this works even after the device
  // context is gone.
  if (rc == nullptr) {
    glXMakeCurrent(XDisplay(), None, nullptr);
    currentDC = nullptr;
    currentRC = nullptr;
    return TRUE;
  }
  if (!ValidDC(dc)) return FALSE;
  if (LiveContexts().count(rc) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  win32::XErrorTrap trap;
  if (!glXMakeCurrent(XDisplay(), dc->window, rc->context) || trap.Failed()) {
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  // Updated only after GLX has accepted the binding; a failed call leaves the earlier pair
  // recorded.
  currentDC = dc;
  currentRC = rc;
  return TRUE;
}

HGLRC wglGetCurrentContext() {
  // GLX tracks the current context per thread, so this gives null on a thread that did not bind
  // it, and also after other code has bound a different one.
  return currentRC != nullptr && glXGetCurrentContext() == currentRC->context ? currentRC : nullptr;
}

HDC wglGetCurrentDC() { return wglGetCurrentContext() != nullptr ? currentDC : nullptr; }

BOOL wglUseFontBitmapsA(HDC dc, DWORD first, DWORD count, DWORD listBase) {
  if (!ValidDC(dc)) return FALSE;
  for (const std::string& name : XFontNames(win32::SelectedFont(dc))) {
    XFontStruct* font = XLoadQueryFont(XDisplay(), name.c_str());
    if (font == nullptr) continue;
    // Builds the lists in the GL context that is current, so one must be bound beforehand.
    // Character first + i goes into list listBase + i.
    glXUseXFont(font->fid, static_cast<int>(first), static_cast<int>(count), static_cast<int>(listBase));
    // The display lists hold their own bitmaps, so the X font can go at once.
    XFreeFont(XDisplay(), font);
    return TRUE;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
