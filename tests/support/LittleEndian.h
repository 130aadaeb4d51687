#pragma once
// Builds byte strings of little-endian fields for file fixtures.

#include <cstdint>
#include <string>

class LittleEndian {
public:
  LittleEndian& U8(uint8_t value);
  LittleEndian& U16(uint16_t value);
  LittleEndian& U32(uint32_t value);
  LittleEndian& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
  LittleEndian& F32(float value);
  LittleEndian& Bytes(const std::string& bytes);
  // A length byte and the characters (at most 255).
  LittleEndian& Name(const std::string& name);

  const std::string& Text() const { return bytes_; }

private:
  std::string bytes_;
};
