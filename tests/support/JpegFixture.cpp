/*
 * Compresses four-byte pixels to a JPEG in memory through libjpeg. Both public functions call Jpeg
 * and differ in the colour spaces and the Adobe marker they ask for.
 */
#include "support/JpegFixture.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// Pixels of four samples each in the colour space given, stored in the one
// stored, at full resolution and quality 100.
std::string Jpeg(int width, int height, const std::string& samples, J_COLOR_SPACE given, J_COLOR_SPACE stored,
                 bool adobeMarker) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // Must be set before jpeg_create_compress, which may already report errors.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  // Starting from null and 0, libjpeg allocates the buffer itself; it is released with free once
  // copied.
  jpeg_mem_dest(&info, &bytes, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 4;
  info.in_color_space = given;
  jpeg_set_defaults(&info);
  // Resets the sampling factors and the Adobe marker to suit the stored colour space, so both are
  // set after it.
  jpeg_set_colorspace(&info, stored);
  for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  info.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    auto row = reinterpret_cast<JSAMPROW>(const_cast<char*>(samples.data())) +
               static_cast<size_t>(info.next_scanline) * width * 4;
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Flushes the last data and sets the final bytes and size, which are valid only from here on.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string file(reinterpret_cast<const char*>(bytes), size);
  std::free(bytes);
  return file;
}

}  // namespace

std::string RgbJpeg(int width, int height, const std::string& rgba) {
  // RGBX makes libjpeg skip the fourth byte of each pixel.
  return Jpeg(width, height, rgba, JCS_EXT_RGBX, JCS_YCbCr, false);
}

std::string FourComponentJpeg(int width, int height, const std::string& samples, JpegInk ink,
                              bool adobeMarker) {
  return Jpeg(width, height, samples, JCS_CMYK, ink == JpegInk::Ycck ? JCS_YCCK : JCS_CMYK, adobeMarker);
}
