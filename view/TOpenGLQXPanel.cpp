/*
 * Gives a panel window an OpenGL rendering context that lives exactly between its WM_CREATE and
 * WM_DESTROY. Creation chooses a pixel format, builds a palette if that format needs one, makes
 * the context current, then builds the glyph fonts, applies the stored frame settings and fires
 * OnInit. Painting calls OnPaint and swaps the buffers when asked to. The device context,
 * rendering context and palette handles are shared by these steps and are given back on
 * destruction, after the fonts. Failures are reported through errorText and OnError rather than
 * raised.
 */
#include "view/TOpenGLQXPanel.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

namespace {

std::unique_ptr<TFont> DefaultGlyphFont() {
  auto font = std::make_unique<TFont>();
  font->Name = "Arial";
  // GDI takes a negative height as the height of the characters, without the internal leading that
  // a positive one includes.
  font->Height = -9;
  font->Charset = 0;
  font->Style = 0;
  return font;
}

DWORD DescriptorFlags(const TPFDFlagsSet& flags) {
  static const struct {
    TPFDFlags element;
    DWORD flag;
  } mapping[] = {
      {f_PFD_DRAW_TO_WINDOW, PFD_DRAW_TO_WINDOW},
      {f_PFD_DRAW_TO_BITMAP, PFD_DRAW_TO_BITMAP},
      {f_PFD_SUPPORT_OPENGL, PFD_SUPPORT_OPENGL},
      {f_PFD_GENERIC_ACCELERATED, PFD_GENERIC_ACCELERATED},
      {f_PFD_GENERIC_FORMAT, PFD_GENERIC_FORMAT},
      {f_PFD_NEED_PALETTE, PFD_NEED_PALETTE},
      {f_PFD_NEED_SYSTEM_PALETTE, PFD_NEED_SYSTEM_PALETTE},
      {f_PFD_STEREO, PFD_STEREO},
      {f_PFD_SWAP_LAYER_BUFFERS, PFD_SWAP_LAYER_BUFFERS},
  };
  // The base is either GDI support or double buffering, and GDI wins. f_PFD_DOUBLEBUFFER itself is
  // not consulted: a set of only f_PFD_DRAW_TO_WINDOW and f_PFD_SUPPORT_OPENGL yields those two
  // flags plus PFD_DOUBLEBUFFER.
  DWORD result = flags.Contains(f_PFD_SUPPORT_GDI) ? PFD_SUPPORT_GDI : PFD_DOUBLEBUFFER;
  for (const auto& entry : mapping)
    if (flags.Contains(entry.element)) result |= entry.flag;
  return result;
}

// One colour component of palette entry index: its bits scaled to 0..255.
BYTE PaletteRamp(unsigned index, BYTE shift, BYTE bits) {
  // Zero bits would make the mask 0 and the division below fail. Example: index 45 with shift 3
  // and 3 bits gives 45 >> 3 = 5, mask 7, and 5 * 255 / 7 = 182.
  if (bits == 0 || shift >= 16) return 0;
  const unsigned mask = (1u << std::min<unsigned>(bits, 16)) - 1;
  return static_cast<BYTE>(((index >> shift) & mask) * 255 / mask);
}

}  // namespace

// Takes over the display lists from listBase on; the metrics array has one entry per glyph, which
// CreateFont3D has filled in.
OpenGLQXFont3D::OpenGLQXFont3D(int first, int count, unsigned listBase, float extrusion)
    : first(first), count(count), listBase(listBase), extrusion(extrusion),
      metrics(std::make_unique<GLYPHMETRICSFLOAT[]>(static_cast<size_t>(count))) {}

// Deleting lists acts on the current context, so the context that made them must still be current
// when the font goes.
OpenGLQXFont3D::~OpenGLQXFont3D() { glDeleteLists(listBase, count); }

OpenGLQXFont2D::OpenGLQXFont2D(int first, int count, unsigned listBase)
    : first(first), count(count), listBase(listBase) {}

OpenGLQXFont2D::~OpenGLQXFont2D() { glDeleteLists(listBase, count); }

TOpenGLQXPanel::TOpenGLQXPanel(QWidget* Owner)
    : TCustomPanel(Owner), FFont3D_Type(DefaultGlyphFont()), FFont2D_Type(DefaultGlyphFont()) {
  // The counter's ticks per second do not change while the system runs, so Paint can reuse this
  // value for each frame.
  LARGE_INTEGER counterFrequency;
  QueryPerformanceFrequency(&counterFrequency);
  frequency = counterFrequency.QuadPart;
}

// The window goes first, so that WM_DESTROY still reaches this panel.
TOpenGLQXPanel::~TOpenGLQXPanel() { DestroyHandle(); }

void TOpenGLQXPanel::CreateParams(TCreateParams& Params) {
  TCustomPanel::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  // With a device context of its own, the window keeps its pixel format and hDC for as long as it
  // exists, instead of borrowing a shared one for each drawing.
  Params.WindowClass.style |= CS_OWNDC;
  // From here on the frame setters also change the window's style bits; before, they store the
  // value and WMCreate applies it later.
  created = true;
  // Runs ahead of WM_CREATE, so a handler can still change the pixel format settings that
  // CreateGLContext reads.
  if (OnPreInit) OnPreInit(this);
}

void TOpenGLQXPanel::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CREATE: WMCreate(); break;
    case WM_DESTROY: WMDestroy(); break;
    case WM_MOVING: WMMoving(); break;
    case WM_QUERYNEWPALETTE: WMQueryNewPalette(Message); break;
    case WM_PALETTECHANGED: WMPaletteChanged(Message); break;
    default: TCustomPanel::Dispatch(Message);
  }
}

void TOpenGLQXPanel::Resize() {
  if (OnResize) OnResize(this);
}

void TOpenGLQXPanel::DoError() {
  if (OnError) OnError(this);
}

// The text is stored before the event fires, so that an OnError handler can read it.
void TOpenGLQXPanel::Error(const std::string& text) {
  errorText = text;
  DoError();
}

// Call it directly after the call that failed, as a further system call may replace the last error
// code. The buffer is emptied first, so when no message is found only the caller's text is
// reported.
void TOpenGLQXPanel::SystemError(const std::string& text) {
  systemText[0] = '\0';
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, GetLastError(), LANG_NEUTRAL_SUBLANG_DEFAULT,
                 systemText, 255, nullptr);
  Error(text + systemText);
}

// A device context that was given back is not used again.
void TOpenGLQXPanel::ReleaseDeviceContext() {
  ReleaseDC(Handle(), hDC);
  hDC = nullptr;
}

// The order is fixed by Windows: a device context needs its pixel format before a rendering
// context can be made for it, and a palette is chosen by the format actually obtained.
bool TOpenGLQXPanel::CreateGLContext() {
  PIXELFORMATDESCRIPTOR requested{};
  requested.nSize = sizeof requested;
  requested.nVersion = 1;
  requested.iPixelType = pfdPixelType;
  requested.cColorBits = FcColorBits;
  requested.cAccumBits = FcAccBits;
  requested.cDepthBits = FcDepthBits;
  requested.dwFlags = DescriptorFlags(FPFDFlags);

  hDC = GetDC(Handle());
  const int format = ChoosePixelFormat(hDC, &requested);
  if (format == 0) {
    SystemError("ChoosePixelFormat:");
    ReleaseDeviceContext();
    return false;
  }
  // Windows lets the pixel format of a window be set only once; another format takes a new window.
  if (SetPixelFormat(hDC, format, &requested) != TRUE) {
    SystemError("SetPixelFormat:");
    ReleaseDeviceContext();
    return false;
  }
  doubleBuffered = (requested.dwFlags & PFD_DOUBLEBUFFER) != 0;
  // Replaces the request with what the chosen format really offers, including the colour bits and
  // shifts that ConstructPalette reads.
  DescribePixelFormat(hDC, format, sizeof pfd, &pfd);

  if (pfd.dwFlags & PFD_NEED_PALETTE) {
    if (!ConstructPalette(pfd)) {
      ReleaseDeviceContext();
      return false;
    }
  } else {
    hPalette = nullptr;
  }

  hRC = wglCreateContext(hDC);
  if (hRC == nullptr) {
    SystemError("wglRenderingContext:");
    if (hPalette != nullptr) {
      // GDI does not delete a palette that is still selected into a device context, so the stock
      // palette takes its place first.
      SelectPalette(hDC, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
      if (!DeleteObject(hPalette)) Error("DeleteObject: Failed");
      hPalette = nullptr;
    }
    ReleaseDeviceContext();
    return false;
  }
  return MakeCurrent();
}

bool TOpenGLQXPanel::MakeCurrent() {
  // Both handles are compared, since a context can be current on another device context. When
  // nothing differs, the costly switch is skipped.
  if (wglGetCurrentContext() == hRC && wglGetCurrentDC() == hDC) return true;
  if (!wglMakeCurrent(hDC, hRC)) {
    SystemError("wglMakeCurrent:");
    return false;
  }
  return true;
}

bool TOpenGLQXPanel::ConstructPalette(const PIXELFORMATDESCRIPTOR& descriptor) {
  // 2 to the power of the colour bits, as a 16-bit count.
  const WORD count = descriptor.cColorBits >= 16 ? 0 : static_cast<WORD>(1u << descriptor.cColorBits);
  // LOGPALETTE already contains one entry, so the block has room for one more than count. It comes
  // from calloc and must go back through free, hence the deleter.
  std::unique_ptr<LOGPALETTE, decltype(&std::free)> description(
      static_cast<LOGPALETTE*>(std::calloc(1, sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY))),
      &std::free);
  if (description == nullptr) {
    Error("ConstructPalette: Malloc failure");
    return false;
  }
  description->palVersion = 0x300;
  description->palNumEntries = count;
  for (unsigned i = 0; i < count; ++i) {
    PALETTEENTRY& entry = description->palPalEntry[i];
    entry.peRed = PaletteRamp(i, descriptor.cRedShift, descriptor.cRedBits);
    entry.peGreen = PaletteRamp(i, descriptor.cGreenShift, descriptor.cGreenBits);
    entry.peBlue = PaletteRamp(i, descriptor.cBlueShift, descriptor.cBlueBits);
    entry.peFlags = 0;
  }
  hPalette = CreatePalette(description.get());
  if (hPalette == nullptr) {
    SystemError("CreatePalette:");
    return false;
  }
  // RealizePalette works on the palette selected in the device context, so the selection has to
  // come first.
  SelectPalette(hDC, hPalette, FALSE);
  RealizePalette(hDC);
  return true;
}

void TOpenGLQXPanel::WMCreate() {
  try {
    if (!CreateGLContext()) {
      // The step that failed has already reported itself, so OnError fires a second time here and
      // errorText ends up with this general text. Fonts, frame settings and OnInit are then
      // skipped.
      Error("Open GL Context Create Failed");
      return;
    }
    // Glyphs are stored in display lists, which need the context made current just above.
    if (Font3D_Enabled) BuildFont3D();
    if (Font2D_Enabled) BuildFont2D();
    // Each setter is given its own stored value, which carries settings made earlier over to the
    // new window.
    SetToolWindow(FToolWindow);
    SetAllowResize(FAllowResize);
    SetBorder(FBorder);
    if (OnInit) OnInit(this);
  } catch (...) {
    // Nothing raised while the window is created may stop its creation.
  }
}

void TOpenGLQXPanel::WMDestroy() { DestroyGLContext(); }

void TOpenGLQXPanel::DestroyGLContext() {
  // The fonts go while the context is still current, because their destructors delete display
  // lists in it.
  font3D.reset();
  font2D.reset();
  wglMakeCurrent(nullptr, nullptr);
  // Nothing is left to release when creation failed or the context is already gone; the handles
  // are cleared below for that reason.
  if (hRC == nullptr) return;
  if (!wglDeleteContext(hRC)) SystemError("wglDeleteContext:");
  if (hPalette != nullptr && !DeleteObject(hPalette)) SystemError("DeleteObject Failed:");
  if (ReleaseDC(Handle(), hDC) == 0) SystemError("ReleaseDC Failed:");
  hRC = nullptr;
  hPalette = nullptr;
  hDC = nullptr;
}

void TOpenGLQXPanel::Paint() {
  LARGE_INTEGER start{}, end{};
  if (Fps_Enabled) QueryPerformanceCounter(&start);
  if (OnPaint) {
    HPALETTE old = nullptr;
    if (hPalette != nullptr) {
      old = SelectPalette(hDC, hPalette, FALSE);
      if (old == nullptr) {
        SystemError("SelectPalette:");
        return;
      }
      if (RealizePalette(hDC) == GDI_ERROR) {
        SystemError("RealizePalette:");
        return;
      }
    }
    OnPaint(this);
    // With any setting other than Auto, swapping is left to the OnPaint handler.
    if (GLSwapBuffers == Auto && doubleBuffered) SwapBuffers(hDC);
    if (hPalette != nullptr) SelectPalette(hDC, old, TRUE);
  }
  if (Fps_Enabled) {
    QueryPerformanceCounter(&end);
    // A difference of zero would divide by zero, so fps then keeps its last value. Example: 300000
    // ticks at 10000000 per second are 0.03 s, and 1 / 0.03 is cut to 33. The time covers the
    // handler and the swap.
    if (end.QuadPart > start.QuadPart)
      fps = static_cast<int>(1.0 / (static_cast<double>(end.QuadPart - start.QuadPart) / frequency));
  }
}

// Realises the palette again; the panel's context stays current, as drawing
// relies on it.
void TOpenGLQXPanel::WMQueryNewPalette(TMessage& Message) {
  HPALETTE old = SelectPalette(hDC, hPalette, FALSE);
  const UINT changed = RealizePalette(hDC);
  if (changed == GDI_ERROR) {
    SystemError("RealizePalette:");
    return;
  }
  if (!MakeCurrent()) {
    Message.Result = 0;
    return;
  }
  SelectPalette(hDC, old, TRUE);
  // A count above zero means that system palette entries were remapped, so the picture must be
  // drawn again in the new colours.
  if (changed != 0) InvalidateRect(Handle(), nullptr, TRUE);
  Message.Result = changed;
}

void TOpenGLQXPanel::WMPaletteChanged(TMessage& Message) {
  const HWND own = HandleAllocated() ? Handle() : 0;
  // The window that realised its palette receives this message too; answering its own change would
  // set off another one, without end.
  if (static_cast<HWND>(Message.WParam) == own) return;
  // Works on a copy, so the result of the original message stays as it was.
  TMessage query = Message;
  WMQueryNewPalette(query);
}

void TOpenGLQXPanel::WMMoving() {
  // Giving up the mouse capture ends the drag that is moving the window.
  if (!AllowMoving) ReleaseCapture();
}

void TOpenGLQXPanel::SetPixelType(TPFDPixelTypes value) {
  FPixelType = value;
  // Read only by CreateGLContext, so a change takes effect when the window is next created.
  pfdPixelType = value == f_PFD_TYPE_COLORINDEX ? PFD_TYPE_COLORINDEX : PFD_TYPE_RGBA;
}

// Support for GDI and double buffering exclude each other: given both, the
// one the set did not hold wins; given neither, the one it did not hold is added.
void TOpenGLQXPanel::SetPFDFlags(TPFDFlagsSet value) {
  const bool gdi = value.Contains(f_PFD_SUPPORT_GDI);
  const bool doubleBuffer = value.Contains(f_PFD_DOUBLEBUFFER);
  // Example: with GDI support held, a value with both flags loses GDI support, and a value with
  // neither gains double buffering. Either way the choice flips to double buffering.
  const bool hadGdi = FPFDFlags.Contains(f_PFD_SUPPORT_GDI);
  if (gdi && doubleBuffer)
    value.Exclude(hadGdi ? f_PFD_SUPPORT_GDI : f_PFD_DOUBLEBUFFER);
  else if (!gdi && !doubleBuffer)
    value.Include(hadGdi ? f_PFD_DOUBLEBUFFER : f_PFD_SUPPORT_GDI);
  FPFDFlags = value;
}

void TOpenGLQXPanel::SetFont3D_Format(TFont3DFormat value) {
  FFont3D_Format = value;
  // Affects the next BuildFont3D; lists already built keep their shape.
  fontFormat = value == f_WGL_FONT_POLYGONS ? WGL_FONT_POLYGONS : WGL_FONT_LINES;
}

// Only the given bits change; the rest of the style word selected by index is written back as
// read.
void TOpenGLQXPanel::ChangeStyle(int index, LONG bits, bool set) {
  const LONG style = GetWindowLongA(Handle(), index);
  SetWindowLongA(Handle(), index, set ? style | bits : style & ~bits);
}

// One pixel wider and back, so that the window takes its new frame into account.
void TOpenGLQXPanel::ApplyFrame() {
  SetWidth(Width() + 1);
  SetWidth(Width() - 1);
}

void TOpenGLQXPanel::SetToolWindow(bool value) {
  FToolWindow = value;
  if (created) {
    ChangeStyle(GWL_STYLE, WS_CAPTION, value);
    ChangeStyle(GWL_EXSTYLE, WS_EX_TOOLWINDOW, value);
  }
  ApplyFrame();
}

void TOpenGLQXPanel::SetBorder(bool value) {
  FBorder = value;
  if (created) ChangeStyle(GWL_EXSTYLE, WS_EX_CLIENTEDGE, value);
  ApplyFrame();
}

void TOpenGLQXPanel::SetAllowResize(bool value) {
  FAllowResize = value;
  if (created) ChangeStyle(GWL_STYLE, WS_THICKFRAME, value);
  ApplyFrame();
}

void TOpenGLQXPanel::BuildFont3D() {
  // Frees the old lists before new ones are reserved, and leaves no font behind if the new one
  // cannot be made.
  font3D.reset();
  font3D = CreateFont3D(FFont3D_Type.get(), Font3D_FirstGylph, fontFormat, Font3D_Extrustion,
                        Font3D_MaxDeviation, Font3D_NumGylph);
}

void TOpenGLQXPanel::BuildFont2D() {
  font2D.reset();
  font2D = CreateFont2D(FFont2D_Type.get(), Font2D_FirstGylph, Font2D_NumGylph);
}

namespace {

// Selects a copy of the font into the panel's device context for as long as
// it lives, its height in pixels of the panel's screen as GL draws in those.
class SelectedFont {
public:
  SelectedFont(const TOpenGLQXPanel& panel, TFont& font) {
    LOGFONTA logFont;
    // The font's description is copied, so scaling the height leaves the caller's TFont unchanged.
    GetObjectA(font.Handle(), sizeof logFont, &logFont);
    logFont.lfHeight = panel.DevicePixels(logFont.lfHeight);
    font_ = CreateFontIndirectA(&logFont);
    SelectObject(panel.hDC, font_);
  }
  ~SelectedFont() { DeleteObject(font_); }
  SelectedFont(const SelectedFont&) = delete;
  SelectedFont& operator=(const SelectedFont&) = delete;

private:
  HFONT font_;
};

}  // namespace

std::unique_ptr<OpenGLQXFont3D> TOpenGLQXPanel::CreateFont3D(TFont* font, int first, int format,
                                                             float extrusion, float deviation,
                                                             int count) {
  if (font == nullptr || count <= 0) return nullptr;
  // Reserves count consecutive lists, or returns 0 on failure. Character c gets list listBase + c
  // - first: with first 32 and listBase 1, character 65 is list 34.
  const GLuint listBase = glGenLists(count);
  if (listBase == 0) return nullptr;
  auto record = std::make_unique<OpenGLQXFont3D>(first, count, listBase, extrusion);
  // The outlines are taken from whichever font is selected in hDC, so the selection must precede
  // the call and last until it returns.
  SelectedFont selected(*this, *font);
  wglUseFontOutlinesA(hDC, static_cast<DWORD>(first), static_cast<DWORD>(count), listBase,
                      deviation, extrusion, format, record->metrics.get());
  return record;
}

std::unique_ptr<OpenGLQXFont2D> TOpenGLQXPanel::CreateFont2D(TFont* font, int first, int count) {
  if (font == nullptr || count <= 0) return nullptr;
  const GLuint listBase = glGenLists(count);
  if (listBase == 0) return nullptr;
  auto record = std::make_unique<OpenGLQXFont2D>(first, count, listBase);
  SelectedFont selected(*this, *font);
  // These lists hold flat bitmaps drawn at the current raster position, so unlike the outlines
  // they ignore rotation and scale and come without metrics.
  wglUseFontBitmapsA(hDC, static_cast<DWORD>(first), static_cast<DWORD>(count), listBase);
  return record;
}
