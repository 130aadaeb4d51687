#pragma once
// The GDI, WGL, window-style, timer and error-text calls of the OpenGL panel,
// over Xlib and GLX. A window handle is the X window; pixel formats are the
// screen's GLX frame-buffer configs, numbered from 1.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using BYTE = uint8_t;
using WORD = uint16_t;
using SHORT = int16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using LONG = int32_t;
using BOOL = int;
using LPSTR = char*;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

using HWND = unsigned long;  // an X window; 0 is none

struct DeviceContext;
struct GLRenderingContext;
using HDC = DeviceContext*;
using HGLRC = GLRenderingContext*;

// GDI objects are ours; their contents are visible to the code that needs them.
struct GdiObject {
  virtual ~GdiObject() = default;
};

struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};

struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

struct GdiPalette : GdiObject {
  std::vector<PALETTEENTRY> entries;
};

struct LOGFONTA {
  LONG lfHeight = 0, lfWidth = 0, lfEscapement = 0, lfOrientation = 0, lfWeight = 0;
  BYTE lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = 0;
  BYTE lfOutPrecision = 0, lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
  char lfFaceName[32] = {};
};

struct GdiFont : GdiObject {
  LOGFONTA logFont;
};

namespace win32 {
// The font's face name, up to its first NUL byte.
std::string FaceName(const LOGFONTA& font);
}  // namespace win32

using HGDIOBJ = GdiObject*;
using HPALETTE = GdiPalette*;
using HFONT = GdiFont*;

struct PIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift;
  BYTE cAlphaBits, cAlphaShift;
  BYTE cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
  BYTE cDepthBits, cStencilBits, cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask, dwVisibleMask, dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

struct GLYPHMETRICSFLOAT {
  float gmfBlackBoxX, gmfBlackBoxY;
  float gmfptGlyphOriginX, gmfptGlyphOriginY;
  float gmfCellIncX, gmfCellIncY;
};

struct LARGE_INTEGER {
  int64_t QuadPart;
};

// Pixel format flags and types.
enum : DWORD {
  PFD_DOUBLEBUFFER = 0x00000001,
  PFD_STEREO = 0x00000002,
  PFD_DRAW_TO_WINDOW = 0x00000004,
  PFD_DRAW_TO_BITMAP = 0x00000008,
  PFD_SUPPORT_GDI = 0x00000010,
  PFD_SUPPORT_OPENGL = 0x00000020,
  PFD_GENERIC_FORMAT = 0x00000040,
  PFD_NEED_PALETTE = 0x00000080,
  PFD_NEED_SYSTEM_PALETTE = 0x00000100,
  PFD_SWAP_LAYER_BUFFERS = 0x00000800,
  PFD_GENERIC_ACCELERATED = 0x00001000,
};
enum : BYTE { PFD_TYPE_RGBA = 0, PFD_TYPE_COLORINDEX = 1 };
enum : BYTE { PFD_MAIN_PLANE = 0 };

// Window styles and style indices.
enum : LONG {
  WS_CLIPSIBLINGS = 0x04000000,
  WS_CLIPCHILDREN = 0x02000000,
  WS_CAPTION = 0x00C00000,
  WS_THICKFRAME = 0x00040000,
  WS_EX_TOOLWINDOW = 0x00000080,
  WS_EX_CLIENTEDGE = 0x00000200,
};
enum : UINT { CS_OWNDC = 0x0020 };
enum : int { GWL_EXSTYLE = -20, GWL_STYLE = -16 };

// Window messages.
enum : UINT {
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_SIZE = 0x0005,
  WM_PAINT = 0x000F,
  WM_QUERYNEWPALETTE = 0x030F,
  WM_PALETTECHANGED = 0x0311,
  WM_MOVING = 0x0216,
};

enum : int { DEFAULT_PALETTE = 15 };
constexpr UINT GDI_ERROR = 0xFFFFFFFF;

// Outline font formats.
enum : int { WGL_FONT_LINES = 0, WGL_FONT_POLYGONS = 1 };

// Error codes and their texts.
enum : DWORD {
  ERROR_SUCCESS = 0,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_INVALID_WINDOW_HANDLE = 1400,
  ERROR_DC_NOT_FOUND = 1425,
  ERROR_INVALID_PIXEL_FORMAT = 2000,
};
enum : DWORD { FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000 };
constexpr DWORD LANG_NEUTRAL_SUBLANG_DEFAULT = 0x0400;

DWORD GetLastError();
void SetLastError(DWORD code);
// Writes the system's text for an error code (ending in CR LF) into buffer;
// returns the number of characters written, 0 for an unknown code.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                     LPSTR buffer, DWORD size, void* arguments);

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
namespace win32 {
// Where the performance counter reads its ticks (empty: the monotonic clock,
// in nanoseconds); a test seam.
void SetCounterClock(std::function<int64_t()> clock);
}  // namespace win32

// Device contexts.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// Pixel formats.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
// Returns the number of formats; fills descriptor for format when given.
int DescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR* descriptor);
BOOL SwapBuffers(HDC dc);

// GDI objects.
HPALETTE CreatePalette(const LOGPALETTE* description);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// The number of system palette entries changed: always 0 on a true-colour display.
UINT RealizePalette(HDC dc);
HGDIOBJ GetStockObject(int which);
BOOL DeleteObject(HGDIOBJ object);
int GetObjectA(HGDIOBJ object, int size, void* buffer);
HFONT CreateFontIndirectA(const LOGFONTA* logFont);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

// Windows.
LONG GetWindowLongA(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG value);  // returns the previous value
BOOL InvalidateRect(HWND window, const void* rect, BOOL erase);
BOOL ReleaseCapture();

// Rendering contexts.
HGLRC wglCreateContext(HDC dc);
BOOL wglDeleteContext(HGLRC context);
BOOL wglMakeCurrent(HDC dc, HGLRC context);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
// Bitmap glyphs from the font selected into dc, as display lists.
BOOL wglUseFontBitmapsA(HDC dc, DWORD first, DWORD count, DWORD listBase);
// Outline glyphs from the font selected into dc, as display lists, in em units
// (the em square is 1.0). Polygons: the front face at z = 0, the back face at
// z = -extrusion and the walls between; lines: each contour as a loop at z = 0.
// Every list ends with a translation by the glyph's advance. FALSE when no
// font can be loaded.
BOOL wglUseFontOutlinesA(HDC dc, DWORD first, DWORD count, DWORD listBase, float deviation,
                         float extrusion, int format, GLYPHMETRICSFLOAT* metrics);

// Virtual keys.
enum : int { VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_LMENU = 0xA4 };
// The key's state when the current input event was queued: the high bit is
// set while the key is down.
SHORT GetKeyState(int virtualKey);
