#pragma once
// JPEG files written through libjpeg: colour pictures as cameras write them,
// and four-component ones as image editors write CMYK pictures.

#include <string>

// A baseline JPEG of width x height RGBA pixels (top row first, the alpha
// left out), stored as luminance and chrominance in a JFIF file, every
// component at full resolution, quality 100.
std::string RgbJpeg(int width, int height, const std::string& rgba);

enum class JpegInk {
  Cmyk,  // the samples stored as they are
  Ycck,  // their first three converted to luminance and chrominance
};

// A baseline JPEG of width x height pixels of four samples each (top row
// first), every component at full resolution, quality 100. With adobeMarker
// the file carries the Adobe marker that says how it is stored; without it a
// reader can only take it for plain CMYK.
std::string FourComponentJpeg(int width, int height, const std::string& samples, JpegInk ink,
                              bool adobeMarker);
