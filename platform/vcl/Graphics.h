#pragma once
// Fonts, bitmaps with 24-bit scan lines, and the canvas that draws a graphic
// onto a bitmap.

#include "rtl/Exceptions.h"
#include "vcl/Controls.h"

#include <cstdint>
#include <memory>
#include <string>

class EInvalidGraphic : public Exception {
public:
  using Exception::Exception;
};

class EInvalidGraphicOperation : public Exception {
public:
  using Exception::Exception;
};

class TFont : public TObject {
public:
  TFont() = default;
  ~TFont() override;
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  // Takes over the other font's attributes.
  void Assign(const TFont& source);
  // The GDI font of the current attributes; the font keeps it.
  HFONT Handle();

  std::string Name = "MS Sans Serif";
  int Height = -11;
  BYTE Charset = 1;
  TFontStyles Style = 0;
  TColor Color = clWindowText;

private:
  HFONT handle_ = nullptr;
};

class TBitmap;

// Something that can be drawn onto a bitmap's canvas.
class TGraphic : public TObject {
public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;

protected:
  friend class TCanvas;
  virtual void DrawOnto(TBitmap& target, int x, int y) = 0;
};

class TCanvas {
public:
  explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}
  void Draw(int X, int Y, TGraphic* graphic);

private:
  TBitmap& bitmap_;
};

enum TPixelFormat { pfDevice, pf24bit };

// A bitmap in memory; its scan lines are always 3 bytes per pixel (blue,
// green, red), each padded to 4 bytes, and row 0 is the top row. A change of
// size leaves the pixels undefined.
class TBitmap : public TObject {
public:
  TBitmap() : canvas_(*this) {}
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  TPixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TPixelFormat format) { pixelFormat_ = format; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetWidth(int width);
  void SetHeight(int height);
  // Raises EInvalidGraphicOperation outside the rows.
  uint8_t* ScanLine(int row);
  TCanvas* Canvas() { return &canvas_; }

private:
  void Allocate();
  size_t RowBytes() const;

  TPixelFormat pixelFormat_ = pfDevice;
  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<uint8_t[]> pixels_;
  size_t size_ = 0;
  TCanvas canvas_;
};
