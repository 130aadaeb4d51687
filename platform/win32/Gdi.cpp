// Device contexts, GDI objects and window styles.

#include "win32/XServer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace win32 {

namespace {

// Handles are plain pointers, so membership here decides whether one may be used. Register adds an
// object and DeleteObject takes it out; the default palette is not in the set, which is why
// SelectPalette and DeleteObject compare against it separately.
std::set<HGDIOBJ>& LiveObjects() {
  static std::set<HGDIOBJ> objects;
  return objects;
}

std::set<HDC>& LiveDCs() {
  static std::set<HDC> dcs;
  return dcs;
}

struct WindowLongs {
  LONG style = 0;
  LONG exStyle = 0;
};

std::map<HWND, WindowLongs>& Styles() {
  static std::map<HWND, WindowLongs> styles;
  return styles;
}

// Shared by the contexts GetDC makes. It has static storage, so DeleteObject reports success for
// it without freeing anything.
GdiPalette& DefaultPalette() {
  static GdiPalette palette;
  return palette;
}

// The map lookup creates a zeroed entry on first use, so a style that was never set reads as 0.
// The pointer stays good when other windows are added, because map nodes do not move.
LONG* StyleWord(HWND window, int index) {
  if (window == 0 || (index != GWL_STYLE && index != GWL_EXSTYLE)) return nullptr;
  WindowLongs& longs = Styles()[window];
  return index == GWL_STYLE ? &longs.style : &longs.exStyle;
}

template <typename Object>
Object* Register(std::unique_ptr<Object> object) {
  // Inserting comes before release: if the insertion throws, the unique_ptr still owns the object
  // and frees it.
  LiveObjects().insert(object.get());
  return object.release();
}

}  // namespace

bool IsLiveObject(HGDIOBJ object) { return LiveObjects().count(object) != 0; }

bool IsLiveDC(HDC dc) { return LiveDCs().count(dc) != 0; }

bool ValidDC(HDC dc) {
  if (IsLiveDC(dc) && XDisplay() != nullptr) return true;
  SetLastError(ERROR_DC_NOT_FOUND);
  return false;
}

LOGFONTA SelectedFont(HDC dc) { return dc->font != nullptr ? dc->font->logFont : LOGFONTA{}; }

std::string FaceName(const LOGFONTA& font) {
  return std::string(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName));
}

}  // namespace win32

using win32::IsLiveDC;
using win32::IsLiveObject;

// Allocates a new context on each call, even for the same window, with the default palette and no
// font selected. The caller gives it back through ReleaseDC.
HDC GetDC(HWND window) {
  Display* display = win32::XDisplay();
  if (display == nullptr) {
    SetLastError(ERROR_DC_NOT_FOUND);
    return nullptr;
  }
  XWindowAttributes attributes;
  // The trap has to stand before the query: a stale window ID makes the server send an error, and
  // Xlib's default handler ends the process.
  win32::XErrorTrap trap;
  if (window == 0 || !XGetWindowAttributes(display, window, &attributes) || trap.Failed()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HDC dc = new DeviceContext{window, &win32::DefaultPalette(), nullptr};
  win32::LiveDCs().insert(dc);
  return dc;
}

int ReleaseDC(HWND window, HDC dc) {
  // The liveness test comes first so that dc->window is read only from a context that still
  // exists.
  if (!IsLiveDC(dc) || dc->window != window) {
    SetLastError(ERROR_DC_NOT_FOUND);
    return 0;
  }
  win32::LiveDCs().erase(dc);
  delete dc;
  return 1;
}

HPALETTE CreatePalette(const LOGPALETTE* description) {
  if (description == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto palette = std::make_unique<GdiPalette>();
  // palPalEntry is declared with one element but is the head of a longer array; the caller must
  // supply palNumEntries of them. A count of 0 gives an empty palette.
  palette->entries.assign(description->palPalEntry,
                          description->palPalEntry + description->palNumEntries);
  return win32::Register(std::move(palette));
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  if (!IsLiveDC(dc) || (palette != &win32::DefaultPalette() && !IsLiveObject(palette))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::exchange(dc->palette, palette);
}

UINT RealizePalette(HDC dc) {
  if (!IsLiveDC(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GDI_ERROR;
  }
  // 0 is a successful answer here, so failure needs the separate value GDI_ERROR.
  return 0;
}

HGDIOBJ GetStockObject(int which) {
  return which == DEFAULT_PALETTE ? &win32::DefaultPalette() : nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (object == &win32::DefaultPalette()) return TRUE;
  if (!IsLiveObject(object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A device context never keeps a deleted object selected.
  for (HDC dc : win32::LiveDCs()) {
    // The palette falls back to the default one, while the font becomes null, which SelectedFont
    // turns into a zeroed LOGFONTA.
    if (dc->palette == object) dc->palette = &win32::DefaultPalette();
    if (dc->font == object) dc->font = nullptr;
  }
  win32::LiveObjects().erase(object);
  delete object;
  return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, void* buffer) {
  const auto* font = dynamic_cast<const GdiFont*>(object);
  if (!IsLiveObject(object) || font == nullptr || buffer == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Copies no more than the caller has room for: LOGFONTA takes 60 bytes, so a size of 100 copies
  // 60, and a size of 28 copies just the fields before lfFaceName.
  const int copied = std::min<int>(size, sizeof(LOGFONTA));
  std::memcpy(buffer, &font->logFont, static_cast<size_t>(std::max(copied, 0)));
  return copied;
}

HFONT CreateFontIndirectA(const LOGFONTA* logFont) {
  if (logFont == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_unique<GdiFont>();
  font->logFont = *logFont;
  return win32::Register(std::move(font));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  auto* font = dynamic_cast<GdiFont*>(object);
  if (!IsLiveDC(dc) || !IsLiveObject(object) || font == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The previous font is null for a context that had none, so a null result does not by itself
  // mean failure.
  return std::exchange(dc->font, font);
}

LONG GetWindowLongA(HWND window, int index) {
  const LONG* word = win32::StyleWord(window, index);
  return word == nullptr ? 0 : *word;
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
  LONG* word = win32::StyleWord(window, index);
  if (word == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return std::exchange(*word, value);
}

BOOL InvalidateRect(HWND window, const void*, BOOL) {
  Display* display = win32::XDisplay();
  if (display == nullptr || window == 0) return FALSE;
  win32::XErrorTrap trap;
  // Width and height 0 reach to the window's far edges, and True asks for Expose events, so the
  // repaint arrives through the event loop. The rectangle passed in is ignored.
  XClearArea(display, window, 0, 0, 0, 0, True);
  return trap.Failed() ? FALSE : TRUE;
}

BOOL ReleaseCapture() {
  Display* display = win32::XDisplay();
  if (display == nullptr) return FALSE;
  XUngrabPointer(display, CurrentTime);
  // Without the flush the ungrab could sit in Xlib's output buffer until some later call sends it.
  XFlush(display);
  return TRUE;
}
