// The renderer's JPEG decoding on any bytes.

#include "rtl/Streams.h"
#include "vcl/Dialogs.h"
#include "vcl/Jpeg.h"
#include "view/OpenGL.h"

#include <cstdint>

namespace {

// Pictures of more than 65,536 pixels only take time and memory; the size
// limit itself is tested elsewhere.
bool Large(TMemoryStream& stream) {
  try {
    TJPEGImage probe;
    probe.LoadFromStream(stream);
    return static_cast<int64_t>(probe.Width()) * probe.Height() > (1 << 16);
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static COpenGL* const renderer = [] {
    SetDialogHandler([](const DialogRecord&) { return static_cast<int>(mrOk); });
    return new COpenGL;
  }();
  auto stream = std::make_shared<TMemoryStream>();
  stream->WriteBuffer(data, static_cast<int64_t>(size));
  stream->SetPosition(0);
  if (Large(*stream)) return 0;
  stream->SetPosition(0);
  int width = 0, height = 0;
  const auto pixels = renderer->DecodeImage(stream, &width, &height, kTextureJPEG);
  if (pixels != nullptr && width > 0 && height > 0)
    pixels[static_cast<size_t>(width) * height * 4 - 1] ^= 1;
  return 0;
}
