#pragma once
// Byte streams: the abstract stream, a stream in memory and a stream over a file.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;

  // Reads up to count bytes; fewer at the end of the stream.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t position) { Seek(position, soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t size) = 0;

  // Exactly count bytes, or EReadError / EWriteError.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);

  // Copies count bytes from the source's position; count 0 copies the whole
  // source from its start. Raises EReadError when the source holds fewer.
  int64_t CopyFrom(TStream& source, int64_t count);
};

// Its block grows by realloc: a large block moves by remapping its pages,
// so an old and a new copy of the bytes never take memory at once. Bytes
// between the old end and a new one are zero.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  TMemoryStream(TMemoryStream&& other) noexcept;
  TMemoryStream& operator=(TMemoryStream&& other) noexcept;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return size_; }
  void SetSize(int64_t size) override;

  uint8_t* Memory() { return data_.get(); }
  const uint8_t* Memory() const { return data_.get(); }
  void Clear();

  void LoadFromStream(TStream& source);  // the whole source, position 0 after
  void SaveToStream(TStream& destination);
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName);

private:
  struct FreeBlock {
    void operator()(uint8_t* block) const;
  };
  // Makes the stream size bytes long, zero-filling what it gains.
  void Resize(int64_t size);

  std::unique_ptr<uint8_t, FreeBlock> data_;
  int64_t size_ = 0;
  int64_t capacity_ = 0;
  int64_t position_ = 0;
};

// File open modes, as the class library numbers them.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmExclusive = 0x0004,  // with fmCreate: fail when something is at the name already
  fmPrivate = 0x0008,    // with fmCreate: a new file that only its owner may open
  fmShareDenyWrite = 0x0020,
  fmCreate = 0xFF00,
};

class TFileStream : public TStream {
public:
  // fmCreate creates or truncates the file and never follows a symbolic
  // link at its name; fmCreate | fmExclusive only creates. Raises
  // EFOpenError or EFCreateError.
  TFileStream(const std::string& fileName, uint16_t mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;

  // Forces what was written onto the disk; raises EWriteError on failure.
  void FlushToDisk();
  // Waits until the deadline for an exclusive advisory lock on the file
  // (flock), which every open of the file that asks for one respects; held
  // until the stream closes. False when another still holds it then.
  bool Lock(std::chrono::steady_clock::time_point deadline);
  // Gives this file the owner of other, and its group where the process may
  // (an owner outside that group keeps the group this file was made with);
  // false when the owner cannot be given.
  bool TakeOwner(const TFileStream& other);
  // Gives this file the extended attributes of other (access lists among
  // them), leaving out those the file system refuses or this process may not
  // set, then its permission bits. Raises EWriteError when an attribute or
  // the bits cannot be set.
  void TakeAttributesAndMode(const TFileStream& other);
  const std::string& FileName() const { return fileName_; }
  int Handle() const { return fd_; }

private:
  std::string fileName_;
  int fd_ = -1;
};

// A file stream that gathers small reads and writes in a buffer of its own,
// so that walking many small records costs few system calls. Reads and writes
// larger than the buffer go straight to the file. FlushToDisk and the
// destructor write out what is buffered.
class TBufferedFileStream : public TFileStream {
public:
  TBufferedFileStream(const std::string& fileName, uint16_t mode, int64_t bufferSize = 8192);
  ~TBufferedFileStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;

  // Writes the buffered bytes to the file; raises EWriteError when it comes short.
  void FlushBuffer();
  void FlushToDisk();

private:
  int64_t FileRead(int64_t at, void* buffer, int64_t count);
  int64_t FileWrite(int64_t at, const void* buffer, int64_t count);

  std::vector<uint8_t> buffer_;
  int64_t bufferStart_ = 0;   // file position of buffer_[0]
  int64_t bufferLength_ = 0;  // bytes held, read from or to be written to the file
  bool dirty_ = false;        // the bytes held are still to be written
  int64_t position_ = 0;
};

enum class TLockOutcome {
  Locked,
  Missing,   // no file at the path
  ReadOnly,  // this user may not write it, or nobody may (read-only, immutable or append-only)
  Busy,      // another held the lock until the deadline
};
struct TLockedFile {
  TLockOutcome Outcome = TLockOutcome::Missing;
  std::unique_ptr<TBufferedFileStream> File;  // Locked: open for reading and writing
};
// Opens the file at path for reading and writing, buffered, and locks it,
// again until the path still names the file locked or the deadline passes.
TLockedFile OpenLocked(const std::string& path, std::chrono::steady_clock::time_point deadline);
