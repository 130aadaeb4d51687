#include "vcl/Jpeg.h"

#include "rtl/Streams.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

struct ErrorManager {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JumpOut(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  errors->manager.format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings (a damaged scan the library can still decode) are not reported.
void Quiet(j_common_ptr) {}

// The most memory libjpeg may take for one picture. Only the whole-picture
// buffer of a progressive (or multi-scan) file comes near it, about 6 bytes a
// pixel at full chroma: progressive pictures up to 4096 x 4096 fit, and a
// file announcing a larger one is refused before its buffer is taken, however
// few bytes follow the header.
constexpr long kDecoderMemory = 128L << 20;

// Where the decoded rows go: row r of the picture lands at rows[r - first],
// columns pixels of it from pixel firstColumn on; the rest is dropped.
// scratch holds one decoded row of 4 bytes a pixel.
struct RowTarget {
  uint8_t* const* rows = nullptr;
  int first = 0;
  int count = 0;
  int firstColumn = 0;
  int columns = 0;
  uint8_t* scratch = nullptr;
};

// libjpeg decodes CMYK and YCCK files to CMYK only.
bool HoldsInk(const jpeg_decompress_struct& info) {
  return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// Blue, green, red from CMYK samples. Files with the Adobe marker store the
// samples inverted, as Photoshop writes them: 0 is full ink.
void InkToBGR(const uint8_t* cmyk, uint8_t* bgr, int pixels, bool inverted) {
  for (int i = 0; i < pixels; ++i, cmyk += 4, bgr += 3) {
    const auto paper = [&](int k) { return inverted ? cmyk[k] : 255 - cmyk[k]; };
    const int light = paper(3);
    for (int k = 0; k < 3; ++k) bgr[2 - k] = static_cast<uint8_t>((paper(k) * light + 127) / 255);
  }
}

// Runs libjpeg; nothing here may need a destructor, as errors leave by longjmp.
// Without a target only the header is read. Returns false with the library's
// message on an error.
bool RunDecoder(const std::vector<uint8_t>& data, int& width, int& height, const RowTarget* target,
                char* message) {
  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JumpOut;
  errors.manager.output_message = Quiet;
  if (setjmp(errors.jump)) {
    std::strcpy(message, errors.message);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kDecoderMemory;
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  width = static_cast<int>(info.image_width);
  height = static_cast<int>(info.image_height);
  if (target != nullptr) {
    const bool ink = HoldsInk(info);
    info.out_color_space = ink ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
      const int index = static_cast<int>(info.output_scanline) - target->first;
      const bool visible = index >= 0 && index < target->count;
      // A whole BGR row that lands in the bitmap is decoded in place.
      const bool inPlace = visible && !ink && target->firstColumn == 0 && target->columns == width;
      JSAMPROW row = inPlace ? target->rows[index] : target->scratch;
      jpeg_read_scanlines(&info, &row, 1);
      if (!visible || inPlace) continue;
      if (ink)
        InkToBGR(target->scratch + static_cast<size_t>(target->firstColumn) * 4, target->rows[index],
                 target->columns, info.saw_Adobe_marker);
      else
        std::memcpy(target->rows[index], target->scratch + static_cast<size_t>(target->firstColumn) * 3,
                    static_cast<size_t>(target->columns) * 3);
    }
    jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

void TJPEGImage::LoadFromStream(TStream& stream) {
  const int64_t size = stream.Size() - stream.Position();
  data_.assign(static_cast<size_t>(std::max<int64_t>(size, 0)), 0);
  stream.ReadBuffer(data_.data(), static_cast<int64_t>(data_.size()));
  width_ = height_ = 0;
  char message[JMSG_LENGTH_MAX] = {};
  int width = 0, height = 0;
  if (!RunDecoder(data_, width, height, nullptr, message)) throw EJPEG(message);
  width_ = width;
  height_ = height;
}

void TJPEGImage::DrawOnto(TBitmap& target, int x, int y) {
  if (data_.empty()) return;
  // The part of the picture that falls inside the bitmap.
  const int firstRow = std::max(0, -y);
  const int lastRow = std::min(height_, target.Height() - y);
  const int firstColumn = std::max(0, -x);
  const int columns = std::min(width_, target.Width() - x) - firstColumn;
  std::vector<uint8_t*> rows;
  if (lastRow > firstRow && columns > 0)
    for (int row = firstRow; row < lastRow; ++row)
      rows.push_back(target.ScanLine(row + y) + static_cast<size_t>(x + firstColumn) * 3);
  std::vector<uint8_t> scratch(static_cast<size_t>(width_) * 4);
  RowTarget where;
  where.rows = rows.data();
  where.first = firstRow;
  where.count = static_cast<int>(rows.size());
  where.firstColumn = firstColumn;
  where.columns = std::max(columns, 0);
  where.scratch = scratch.data();
  char message[JMSG_LENGTH_MAX] = {};
  int width = 0, height = 0;
  if (!RunDecoder(data_, width, height, &where, message)) throw EJPEG(message);
}
