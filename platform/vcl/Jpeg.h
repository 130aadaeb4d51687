#pragma once
// The JPEG image of the class library over libjpeg: it keeps the file's bytes,
// knows its size from the header and decodes when it is drawn onto a bitmap.

#include "vcl/Graphics.h"

#include <vector>

class TStream;

class EJPEG : public EInvalidGraphic {
public:
  using EInvalidGraphic::EInvalidGraphic;
};

class TJPEGImage : public TGraphic {
public:
  // Reads from the stream's position to its end; raises EJPEG when the
  // header cannot be read.
  void LoadFromStream(TStream& stream);
  int Width() const override { return width_; }
  int Height() const override { return height_; }

protected:
  // Decodes into the bitmap's scan lines, clipped to the bitmap; CMYK and
  // YCCK pictures are converted to RGB. Raises EJPEG on data the library
  // cannot decode and on a picture that needs more working memory than the
  // library is given.
  void DrawOnto(TBitmap& target, int x, int y) override;

private:
  std::vector<uint8_t> data_;
  int width_ = 0;
  int height_ = 0;
};
