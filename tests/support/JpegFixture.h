#pragma once
// Four-component JPEG files written through libjpeg, as image editors write
// CMYK pictures.

#include <string>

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
