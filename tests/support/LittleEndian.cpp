/*
 * Appends fields to one string, lowest byte first, building wider fields from narrower ones; calls
 * can be chained.
 */
#include "support/LittleEndian.h"

#include <cstring>
#include <stdexcept>

LittleEndian& LittleEndian::U8(uint8_t value) {
  bytes_.push_back(static_cast<char>(value));
  return *this;
}

LittleEndian& LittleEndian::U16(uint16_t value) { return U8(value & 0xFF).U8(value >> 8); }

LittleEndian& LittleEndian::U32(uint32_t value) { return U16(value & 0xFFFF).U16(value >> 16); }

LittleEndian& LittleEndian::F32(float value) {
  uint32_t bits = 0;
  // Copies the bit pattern, not the value: 1.0 is written as 00 00 80 3F.
  std::memcpy(&bits, &value, 4);
  return U32(bits);
}

LittleEndian& LittleEndian::Bytes(const std::string& bytes) {
  bytes_ += bytes;
  return *this;
}

LittleEndian& LittleEndian::Name(const std::string& name) {
  // Checked before anything is appended, so a failed call leaves the string unchanged.
  if (name.size() > 255) throw std::length_error("name longer than 255 bytes");
  return U8(static_cast<uint8_t>(name.size())).Bytes(name);
}
