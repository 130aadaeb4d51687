/*
 * Reads and gathers 16- and 32-bit values one byte at a time, so the result does not depend on the
 * host's byte order or on alignment.
 */
#pragma once
// Little-endian fields of binary records.

#include <cstdint>
#include <string>
#include <string_view>

inline uint16_t LittleEndianU16(const uint8_t* bytes) {
  // The bytes 0x34, 0x12 give 0x1234.
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

inline uint32_t LittleEndianU32(const uint8_t* bytes) {
  // The upper half is widened to unsigned before the shift, which would otherwise run into the
  // sign bit of int.
  return LittleEndianU16(bytes) | static_cast<uint32_t>(LittleEndianU16(bytes + 2)) << 16;
}

// Gathers the fields of records in a byte string.
class LittleEndianWriter {
public:
  void U16(uint16_t value) {
    bytes_.push_back(static_cast<char>(value & 0xFF));
    bytes_.push_back(static_cast<char>(value >> 8));
  }
  void U32(uint32_t value) {
    U16(static_cast<uint16_t>(value & 0xFFFF));
    U16(static_cast<uint16_t>(value >> 16));
  }
  void Append(std::string_view bytes) { bytes_.append(bytes); }
  void Append(const void* data, size_t count) { bytes_.append(static_cast<const char*>(data), count); }

  const std::string& Bytes() const { return bytes_; }

private:
  std::string bytes_;
};
