/*
 * Builds GDI fonts from plain attributes and keeps a bitmap's pixels in one block of padded rows.
 * A canvas draws by handing its bitmap to the graphic's DrawOnto.
 */
#include "vcl/Graphics.h"

#include <algorithm>
#include <cstring>

TFont::~TFont() {
  if (handle_ != nullptr) DeleteObject(handle_);
}

// The handle is not copied, since each font deletes its own.
void TFont::Assign(const TFont& source) {
  Name = source.Name;
  Height = source.Height;
  Charset = source.Charset;
  Style = source.Style;
  Color = source.Color;
}

HFONT TFont::Handle() {
  LOGFONTA logFont;
  logFont.lfHeight = Height;
  logFont.lfWeight = (Style & fsBold) ? 700 : 400;
  logFont.lfItalic = (Style & fsItalic) ? 1 : 0;
  logFont.lfUnderline = (Style & fsUnderline) ? 1 : 0;
  logFont.lfStrikeOut = (Style & fsStrikeOut) ? 1 : 0;
  logFont.lfCharSet = Charset;
  std::strncpy(logFont.lfFaceName, Name.c_str(), sizeof logFont.lfFaceName - 1);
  // Each call replaces the handle, so one obtained earlier must no longer be used.
  if (handle_ != nullptr) DeleteObject(handle_);
  handle_ = CreateFontIndirectA(&logFont);
  return handle_;
}

void TCanvas::Draw(int X, int Y, TGraphic* graphic) {
  if (graphic != nullptr) graphic->DrawOnto(bitmap_, X, Y);
}

void TBitmap::SetWidth(int width) {
  width_ = std::max(width, 0);
  Allocate();
}

void TBitmap::SetHeight(int height) {
  height_ = std::max(height, 0);
  Allocate();
}

// Rounds up to a multiple of 4: a width of 5 needs 15 bytes and takes 16.
size_t TBitmap::RowBytes() const { return (static_cast<size_t>(width_) * 3 + 3) / 4 * 4; }

// The pixels are undefined after a change of size; the memory is kept when
// the size in bytes stays the same.
void TBitmap::Allocate() {
  const size_t bytes = RowBytes() * static_cast<size_t>(height_);
  // A new block invalidates earlier ScanLine pointers.
  if (bytes != size_) pixels_ = std::make_unique_for_overwrite<uint8_t[]>(bytes);
  size_ = bytes;
}

uint8_t* TBitmap::ScanLine(int row) {
  if (row < 0 || row >= height_) throw EInvalidGraphicOperation("Scan line index out of range");
  return pixels_.get() + RowBytes() * static_cast<size_t>(row);
}
