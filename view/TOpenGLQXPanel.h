#pragma once
// A panel that owns a window with an OpenGL rendering context: it chooses the
// pixel format from its properties, creates the context when its window is
// created and keeps it current, and hands every paint to its host, swapping
// the buffers afterwards. Errors are not shown: the text goes to OnError.

#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

enum TPFDPixelTypes { f_PFD_TYPE_RGBA, f_PFD_TYPE_COLORINDEX };

enum TPFDFlags {
  f_PFD_DRAW_TO_WINDOW,
  f_PFD_DRAW_TO_BITMAP,
  f_PFD_SUPPORT_GDI,
  f_PFD_SUPPORT_OPENGL,
  f_PFD_GENERIC_ACCELERATED,
  f_PFD_GENERIC_FORMAT,
  f_PFD_NEED_PALETTE,
  f_PFD_NEED_SYSTEM_PALETTE,
  f_PFD_DOUBLEBUFFER,
  f_PFD_STEREO,
  f_PFD_SWAP_LAYER_BUFFERS,
};

enum TOpenGLSwapBuffers { Auto, Manual };
enum TOpenGLPrintScale { pglNone, pglPrintToFit, pglProportional };
enum TFont3DFormat { f_WGL_FONT_LINES, f_WGL_FONT_POLYGONS };

// A set of TPFDFlags.
class TPFDFlagsSet {
public:
  constexpr TPFDFlagsSet() = default;
  constexpr TPFDFlagsSet(std::initializer_list<TPFDFlags> flags) {
    for (TPFDFlags flag : flags) Include(flag);
  }
  constexpr bool Contains(TPFDFlags flag) const { return (bits_ & Bit(flag)) != 0; }
  constexpr void Include(TPFDFlags flag) { bits_ = static_cast<uint16_t>(bits_ | Bit(flag)); }
  constexpr void Exclude(TPFDFlags flag) { bits_ = static_cast<uint16_t>(bits_ & ~Bit(flag)); }
  constexpr bool operator==(const TPFDFlagsSet&) const = default;

private:
  static constexpr uint16_t Bit(TPFDFlags flag) { return static_cast<uint16_t>(1u << flag); }
  uint16_t bits_ = 0;
};

// Display lists of outline glyphs.
struct OpenGLQXFont3D {
  OpenGLQXFont3D(int first, int count, unsigned listBase, float extrusion);
  ~OpenGLQXFont3D();  // deletes the display lists
  OpenGLQXFont3D(const OpenGLQXFont3D&) = delete;
  OpenGLQXFont3D& operator=(const OpenGLQXFont3D&) = delete;

  int first;
  int count;
  unsigned listBase;
  float extrusion;
  std::unique_ptr<GLYPHMETRICSFLOAT[]> metrics;
};

// Display lists of bitmap glyphs.
struct OpenGLQXFont2D {
  OpenGLQXFont2D(int first, int count, unsigned listBase);
  ~OpenGLQXFont2D();  // deletes the display lists
  OpenGLQXFont2D(const OpenGLQXFont2D&) = delete;
  OpenGLQXFont2D& operator=(const OpenGLQXFont2D&) = delete;

  int first;
  int count;
  unsigned listBase;
};

class TOpenGLQXPanel : public TCustomPanel {
public:
  explicit TOpenGLQXPanel(QWidget* Owner);
  ~TOpenGLQXPanel() override;

  void Dispatch(TMessage& Message) override;

  bool CreateGLContext();
  void DestroyGLContext();
  bool MakeCurrent();
  bool ConstructPalette(const PIXELFORMATDESCRIPTOR& descriptor);
  void BuildFont3D();
  void BuildFont2D();
  std::unique_ptr<OpenGLQXFont3D> CreateFont3D(TFont* font, int first, int format, float extrusion,
                                               float deviation, int count);
  std::unique_ptr<OpenGLQXFont2D> CreateFont2D(TFont* font, int first, int count);
  void DoError();

  // Properties with setters.
  TPFDPixelTypes PixelType() const { return FPixelType; }
  void SetPixelType(TPFDPixelTypes value);
  TPFDFlagsSet PFDFlags() const { return FPFDFlags; }
  void SetPFDFlags(TPFDFlagsSet value);
  BYTE cColorBits() const { return FcColorBits; }
  void SetcColorBits(BYTE value) { FcColorBits = value; }
  BYTE cDepthBits() const { return FcDepthBits; }
  void SetcDepthBits(BYTE value) { FcDepthBits = value; }
  BYTE cAccBits() const { return FcAccBits; }
  void SetcAccBits(BYTE value) { FcAccBits = value; }
  TOpenGLPrintScale PrintScale() const { return FPrintScale; }
  void SetPrintScale(TOpenGLPrintScale value) { FPrintScale = value; }
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int value) { FPixelsPerInch = value; }
  TFont* Font3D_Type() const { return FFont3D_Type.get(); }
  void SetFont3D_Type(TFont* value) { FFont3D_Type->Assign(*value); }
  TFont3DFormat Font3D_Format() const { return FFont3D_Format; }
  void SetFont3D_Format(TFont3DFormat value);
  TFont* Font2D_Type() const { return FFont2D_Type.get(); }
  void SetFont2D_Type(TFont* value) { FFont2D_Type->Assign(*value); }
  bool ToolWindow() const { return FToolWindow; }
  void SetToolWindow(bool value);
  bool Border() const { return FBorder; }
  void SetBorder(bool value);
  bool AllowResize() const { return FAllowResize; }
  void SetAllowResize(bool value);

  // Plain properties.
  TOpenGLSwapBuffers GLSwapBuffers = Auto;
  bool Font3D_Enabled = false;
  int Font3D_FirstGylph = 32;
  int Font3D_NumGylph = 96;
  float Font3D_MaxDeviation = 1.0f;
  float Font3D_Extrustion = 0.1f;
  bool Font2D_Enabled = false;
  int Font2D_FirstGylph = 32;
  int Font2D_NumGylph = 96;
  bool Fps_Enabled = false;
  bool AllowMoving = false;

  TNotifyEvent OnPaint;
  TNotifyEvent OnResize;
  TNotifyEvent OnInit;
  TNotifyEvent OnPreInit;
  TNotifyEvent OnError;

  // The window's device and rendering context, the palette (none when the
  // format needs none) and the format set, as the system describes it.
  HDC hDC = nullptr;
  HGLRC hRC = nullptr;
  HPALETTE hPalette = nullptr;
  PIXELFORMATDESCRIPTOR pfd{};
  std::string errorText;  // the last error, set before OnError fires
  int fps = 0;            // frames per second of the last measured paint

protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void Resize() override;

private:
  void WMCreate();
  void WMDestroy();
  void WMMoving();
  void WMQueryNewPalette(TMessage& Message);
  void WMPaletteChanged(TMessage& Message);

  void Error(const std::string& text);
  // The text followed by the system's text for the last error.
  void SystemError(const std::string& text);
  void ReleaseDeviceContext();
  void ChangeStyle(int index, LONG bits, bool set);
  void ApplyFrame();

  TPFDFlagsSet FPFDFlags{f_PFD_DRAW_TO_WINDOW, f_PFD_SUPPORT_OPENGL, f_PFD_DOUBLEBUFFER};
  bool doubleBuffered = false;
  TPFDPixelTypes FPixelType = f_PFD_TYPE_RGBA;
  BYTE pfdPixelType = PFD_TYPE_RGBA;
  BYTE FcColorBits = 32;
  BYTE FcDepthBits = 32;
  BYTE FcAccBits = 0;
  TOpenGLPrintScale FPrintScale = pglProportional;
  int FPixelsPerInch = 96;
  std::unique_ptr<TFont> FFont3D_Type;
  TFont3DFormat FFont3D_Format = f_WGL_FONT_POLYGONS;
  int fontFormat = WGL_FONT_POLYGONS;
  std::unique_ptr<OpenGLQXFont3D> font3D;
  std::unique_ptr<TFont> FFont2D_Type;
  std::unique_ptr<OpenGLQXFont2D> font2D;
  char systemText[256] = {};
  int64_t frequency = 0;
  bool FToolWindow = false;
  bool FBorder = false;
  bool FAllowResize = false;
  bool created = false;
};
