#pragma once
// The ZIP component: reads and writes small ZIP images held in memory streams.
// Entries are stored or deflated (raw deflate); every failure raises EZipError.

#include "rtl/Exceptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStream;

class EZipError : public Exception {
public:
  explicit EZipError(const std::string& message) : Exception(message) {}
};

class TZipForge {
public:
  // Reads the image held in the memory stream, or starts an empty one
  // (create); any other stream fails. The image is read in place: the stream
  // must not change until CloseArchive.
  void OpenArchive(TStream* stream, bool create);
  // 0 stores the entries added next; 1 to 9 deflate them at that level.
  void SetCompressionMode(int level);
  // Adds (or replaces) the entry name with count bytes of the stream from
  // position (count 0: to the end). Only date-time 0, the current time, is supported.
  void AddFromStream(const std::string& name, TStream& stream, int64_t position, int64_t count, int attributes,
                     double dateTime);
  // Finds the entry without regard to case (ANSI rules) and writes its content at the
  // stream's position as it is inflated. An encrypted entry, or one whose size
  // or CRC is wrong, fails and leaves the stream cut back to that position.
  void ExtractToStream(const std::string& name, TStream& stream);
  // Writes the whole image back into the stream when anything was added; an
  // image that holds an encrypted entry is not rewritten.
  void CloseArchive();

private:
  struct Entry {
    std::string name;
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t dosDateTime = 0;
    uint32_t crc = 0;
    uint32_t uncompressedSize = 0;
    uint32_t externalAttributes = 0;
    std::string_view data;               // as stored, in the image or in added
    std::unique_ptr<std::string> added;  // the stored bytes of an entry added since the open
  };

  TStream& OpenStream();
  Entry* Find(const std::string& name);
  void ReadImage(std::string_view image);

  TStream* stream_ = nullptr;
  std::vector<Entry> entries_;
  int level_ = 9;
  bool changed_ = false;
};
