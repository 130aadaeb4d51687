// PKG3 bytes through the reader and the loader into an empty model.
#include "model/PKGLoader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream;
  stream.Write(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  C3DModel model;
  LoadPKGModel(stream, model, "", 0, true);
  return 0;
}
