/*
 * Turns a string into a rewound memory stream and copies a stream's whole content back out,
 * whatever its current position.
 */
#include "support/MemoryStream.h"

std::shared_ptr<TMemoryStream> MemoryStreamOf(const std::string& bytes) {
  auto stream = std::make_shared<TMemoryStream>();
  stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream->SetPosition(0);
  return stream;
}

std::string BytesOf(TMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}
