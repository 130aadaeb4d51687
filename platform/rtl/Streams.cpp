/*
 * Implements byte streams over memory and files, and a way to open a file under an exclusive lock.
 * The base class builds exact-count transfers, size and copying from the virtual Read, Write and
 * Seek. The buffered stream keeps its own position and one block, which holds either bytes read
 * ahead or bytes waiting to be written; the waiting ones must go out before the block serves
 * anything else. OpenLocked opens, locks, then confirms that the path still names the file it
 * locked.
 */
#include "rtl/Streams.h"

#include "rtl/Exceptions.h"
#include "rtl/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

const char* const kReadError = "Stream read error";
const char* const kWriteError = "Stream write error";

std::string SystemErrorText() { return std::strerror(errno); }

// Repeats a read or write call, transfer(done, remaining), until count bytes
// are moved or it stops moving any; the bytes moved.
template <typename Transfer>
int64_t TransferAll(int64_t count, Transfer transfer) {
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = transfer(done, static_cast<size_t>(count - done));
    // A signal can interrupt a call before it moves anything, and that is tried again. End of file
    // and a real error both end the loop, so the caller sees a short count: 100 bytes asked, 60
    // then 0 moved, gives 60.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

}  // namespace

int64_t TStream::Size() {
  const int64_t position = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError(kReadError);
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError(kWriteError);
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  const int64_t total = count;
  // At most 1 MiB is held at a time: 2,500,000 bytes go as 1,048,576, 1,048,576 and 402,848. When
  // the source runs short, the chunks before the failing one are already written.
  const int64_t chunkSize = std::min<int64_t>(count, 1 << 20);
  const auto chunk = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(chunkSize));
  while (count > 0) {
    const int64_t n = std::min(count, chunkSize);
    source.ReadBuffer(chunk.get(), n);
    WriteBuffer(chunk.get(), n);
    count -= n;
  }
  return total;
}

// --- TMemoryStream ---

void TMemoryStream::FreeBlock::operator()(uint8_t* block) const { std::free(block); }

TMemoryStream::TMemoryStream(TMemoryStream&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)), position_(std::exchange(other.position_, 0)) {}

TMemoryStream& TMemoryStream::operator=(TMemoryStream&& other) noexcept {
  data_ = std::move(other.data_);
  size_ = std::exchange(other.size_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  position_ = std::exchange(other.position_, 0);
  return *this;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || position_ >= size_) return 0;
  const int64_t n = std::min(count, size_ - position_);
  std::memcpy(buffer, data_.get() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = position_ + count;
  // The position may lie past the end after a Seek. With 4 bytes held and position 10, writing 3
  // makes the size 13, and Resize zeroes bytes 4 to 9, which the copy below does not reach.
  if (end > size_) Resize(end);
  std::memcpy(data_.get() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : size_;
  position_ = std::max<int64_t>(0, base + offset);
  return position_;
}

void TMemoryStream::SetSize(int64_t size) {
  Resize(std::max<int64_t>(0, size));
  position_ = std::min(position_, size_);
}

void TMemoryStream::Resize(int64_t size) {
  if (size > capacity_) {
    // Half as much again as held, so that writes in pieces cost few moves.
    const int64_t capacity = std::max(size, capacity_ + capacity_ / 2);
    auto* block = static_cast<uint8_t*>(std::realloc(data_.get(), static_cast<size_t>(capacity)));
    // realloc leaves the old block alone when it fails, so throwing before the members change
    // keeps the stream as it was.
    if (block == nullptr) throw std::bad_alloc();
    static_cast<void>(data_.release());  // realloc has kept or freed it
    data_.reset(block);
    capacity_ = capacity;
  }
  // Shrinking keeps the block and its old bytes, so growing again within the capacity has to clear
  // them too.
  if (size > size_) std::memset(data_.get() + size_, 0, static_cast<size_t>(size - size_));
  size_ = size;
}

void TMemoryStream::Clear() {
  data_.reset();
  size_ = capacity_ = position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const int64_t size = source.Size();
  SetSize(size);
  position_ = 0;
  source.ReadBuffer(data_.get(), size);
}

void TMemoryStream::SaveToStream(TStream& destination) { destination.WriteBuffer(data_.get(), size_); }

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// --- TFileStream ---

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : fileName_(fileName) {
  if ((mode & fmCreate) == fmCreate) {
    const int creation = (mode & fmExclusive) != 0 ? O_EXCL : O_TRUNC;
    const mode_t permissions = (mode & fmPrivate) != 0 ? 0600 : 0666;
    fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | creation | O_NOFOLLOW | O_CLOEXEC, permissions);
    if (fd_ < 0)
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + SystemErrorText());
    return;
  }
  const int access = (mode & 3) == fmOpenWrite ? O_WRONLY : (mode & 3) == fmOpenReadWrite ? O_RDWR : O_RDONLY;
  fd_ = ::open(fileName.c_str(), access | O_CLOEXEC);
  struct stat info {};
  // Linux lets a directory be opened for reading, so it is turned away here with EISDIR, the same
  // code that opening one for writing gives. The handle is closed by hand because the destructor
  // does not run when the constructor throws.
  if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode))) {
    ::close(fd_);
    fd_ = -1;
    errno = EISDIR;
  }
  if (fd_ < 0) {
    const int error = errno;
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + SystemErrorText(), error);
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  return TransferAll(count, [&](int64_t done, size_t n) { return ::read(fd_, bytes + done, n); });
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  return TransferAll(count, [&](int64_t done, size_t n) { return ::write(fd_, bytes + done, n); });
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t result = ::lseek(fd_, offset, whence);
  return result < 0 ? ::lseek(fd_, 0, SEEK_CUR) : result;
}

void TFileStream::SetSize(int64_t size) {
  if (::ftruncate(fd_, size) != 0) throw EWriteError(kWriteError);
  if (Position() > size) SetPosition(size);
}

void TFileStream::FlushToDisk() {
  if (::fsync(fd_) != 0) throw EWriteError(kWriteError);
}

bool TFileStream::Lock(std::chrono::steady_clock::time_point deadline) {
  constexpr auto kPollInterval = std::chrono::milliseconds(10);
  for (;;) {
    // flock without LOCK_NB would wait with no time limit, so the lock is polled every 10 ms. The
    // first try comes before the clock is looked at, so a deadline already past still gets one
    // attempt.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    const int error = errno;
    if (error != EWOULDBLOCK && error != EINTR)
      throw EFOpenError("Cannot lock file \"" + fileName_ + "\". " + SystemErrorText(), error);
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

// Call this before TakeAttributesAndMode: a change of owner can clear the set-user-ID and
// set-group-ID bits, which that method then sets.
bool TFileStream::TakeOwner(const TFileStream& other) {
  struct stat info {};
  if (::fstat(other.fd_, &info) != 0) return false;
  if (::fchown(fd_, info.st_uid, info.st_gid) == 0) return true;
  // An owner outside the other's group keeps the group this file was made with.
  return ::fchown(fd_, info.st_uid, static_cast<gid_t>(-1)) == 0;
}

namespace {

// The bytes that query(buffer, size) gives, asked first for their size; none
// when the query fails.
template <typename Query>
std::optional<std::string> QueryBytes(Query query) {
  for (;;) {
    const ssize_t size = query(nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    const ssize_t got = query(bytes.data(), bytes.size());
    if (got >= 0) return bytes.substr(0, static_cast<size_t>(got));
    if (errno != ERANGE) return std::nullopt;  // else it grew in between
  }
}

// The names of the file's extended attributes; none where the file system keeps none.
std::vector<std::string> AttributeNames(int fd) {
  const auto list = QueryBytes([fd](char* buffer, size_t size) { return ::flistxattr(fd, buffer, size); });
  std::vector<std::string> names;
  if (!list) return names;
  // Each name ends in a null. "user.a" and "user.b" make a list of 14 bytes with names at 0 and 7;
  // the next start, 14, equals the size and ends the loop.
  for (size_t at = 0; at < list->size(); at = list->find('\0', at) + 1) names.emplace_back(list->c_str() + at);
  return names;
}

// An attribute that the file system keeps none of, or that this process may
// not set (trusted.* for a user, security.* under a security module).
bool MayNotBeSet(int error) { return error == ENOTSUP || error == EPERM || error == EACCES; }

}  // namespace

void TFileStream::TakeAttributesAndMode(const TFileStream& other) {
  for (const std::string& name : AttributeNames(other.fd_)) {
    const auto value = QueryBytes(
        [&](char* buffer, size_t size) { return ::fgetxattr(other.fd_, name.c_str(), buffer, size); });
    if (!value) continue;  // removed in between
    if (::fsetxattr(fd_, name.c_str(), value->data(), value->size(), 0) != 0 && !MayNotBeSet(errno))
      throw EWriteError(kWriteError);
  }
  struct stat info {};
  // The mode comes last: user.* attributes need write permission on the file, which the new mode
  // may take away, and setting an access list can change permission bits. The mask 07777 drops the
  // file type, so 0100644 becomes 0644.
  if (::fstat(other.fd_, &info) != 0 || ::fchmod(fd_, info.st_mode & 07777) != 0) throw EWriteError(kWriteError);
}

namespace {

// The path no longer leads to a file: nothing there, a folder, or links that loop.
bool LeadsToNoFile(int openError) {
  return openError == ENOENT || openError == ENOTDIR || openError == EISDIR || openError == ELOOP;
}

// The file is there but may not be written: its mode, a read-only file
// system, or its immutable or append-only flag.
bool RefusesWriting(int openError) { return openError == EACCES || openError == EROFS || openError == EPERM; }

}  // namespace

TLockedFile OpenLocked(const std::string& path, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    TLockedFile locked;
    try {
      locked.File = std::make_unique<TBufferedFileStream>(path, fmOpenReadWrite);
    } catch (const EFOpenError& error) {
      if (LeadsToNoFile(error.ErrorCode)) return {TLockOutcome::Missing, nullptr};
      if (RefusesWriting(error.ErrorCode)) return {TLockOutcome::ReadOnly, nullptr};
      throw;
    }
    if (!locked.File->Lock(deadline)) return {TLockOutcome::Busy, nullptr};
    // A rewrite that held the lock before may have put a new file at path.
    if (NamesOpenFile(path, locked.File->Handle())) {
      locked.Outcome = TLockOutcome::Locked;
      return locked;
    }
    // The lock is on a file that path no longer names, so the next turn opens whatever stands
    // there now. Leaving this scope closes the old stream and with it drops the useless lock.
    if (std::chrono::steady_clock::now() >= deadline) return {TLockOutcome::Busy, nullptr};
  }
}

// --- TBufferedFileStream ---

TBufferedFileStream::TBufferedFileStream(const std::string& fileName, uint16_t mode, int64_t bufferSize)
    : TFileStream(fileName, mode), buffer_(static_cast<size_t>(std::max<int64_t>(bufferSize, 1))) {}

// The base destructor closes the handle after this body, so the flush still has an open file. An
// exception leaving a destructor would end the program, hence the catch.
TBufferedFileStream::~TBufferedFileStream() {
  try {
    FlushBuffer();
  } catch (const EWriteError&) {
    // Callers that need the bytes on disk flush before they let go.
  }
}

int64_t TBufferedFileStream::FileRead(int64_t at, void* buffer, int64_t count) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  return TransferAll(count, [&](int64_t done, size_t n) { return ::pread(Handle(), bytes + done, n, at + done); });
}

int64_t TBufferedFileStream::FileWrite(int64_t at, const void* buffer, int64_t count) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  return TransferAll(count, [&](int64_t done, size_t n) { return ::pwrite(Handle(), bytes + done, n, at + done); });
}

void TBufferedFileStream::FlushBuffer() {
  if (!dirty_) return;
  // The block is marked empty before the write, so after a failure its bytes are dropped and the
  // destructor does not write them again.
  dirty_ = false;
  const int64_t length = bufferLength_;
  bufferLength_ = 0;
  if (FileWrite(bufferStart_, buffer_.data(), length) != length) throw EWriteError(kWriteError);
}

int64_t TBufferedFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // Pending writes go out first, so that the file holds them before it is read. This also empties
  // the block, so held is then false.
  FlushBuffer();
  const int64_t capacity = static_cast<int64_t>(buffer_.size());
  // The whole request must lie in the block: with 8,192 bytes held from 0, 100 bytes at 8,150
  // would end at 8,250, so the block is filled again from 8,150.
  const bool held = position_ >= bufferStart_ && position_ + count <= bufferStart_ + bufferLength_;
  if (!held) {
    if (count >= capacity) {
      const int64_t n = FileRead(position_, buffer, count);
      position_ += n;
      return n;
    }
    bufferStart_ = position_;
    bufferLength_ = FileRead(position_, buffer_.data(), capacity);
  }
  const int64_t n = std::clamp<int64_t>(bufferStart_ + bufferLength_ - position_, 0, count);
  std::memcpy(buffer, buffer_.data() + (position_ - bufferStart_), static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TBufferedFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t capacity = static_cast<int64_t>(buffer_.size());
  // The block takes more only when the write continues where the pending bytes end, and fits. With
  // 200 bytes pending from 0 and a capacity of 8,192, a small write at 200 joins them, but one at
  // 300 sends the 200 out and starts a new block at 300.
  if (!dirty_ || position_ != bufferStart_ + bufferLength_ || bufferLength_ + count > capacity) {
    FlushBuffer();
    bufferStart_ = position_;
    bufferLength_ = 0;
  }
  // A write this large cannot pass the fit test while bytes are pending, so the block is empty by
  // now and no older bytes can land on top of these later.
  if (count >= capacity) {
    const int64_t n = FileWrite(position_, buffer, count);
    position_ += n;
    return n;
  }
  std::memcpy(buffer_.data() + bufferLength_, buffer, static_cast<size_t>(count));
  bufferLength_ += count;
  dirty_ = true;
  position_ += count;
  return count;
}

int64_t TBufferedFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (origin == soEnd) {
    // The end is asked of the file, which does not yet know the bytes still in the block. Other
    // moves only change position_, so the block stays usable for a seek back into it.
    FlushBuffer();
    position_ = TFileStream::Seek(offset, soEnd);
  } else {
    position_ = std::max<int64_t>(0, (origin == soBeginning ? 0 : position_) + offset);
  }
  return position_;
}

void TBufferedFileStream::SetSize(int64_t size) {
  FlushBuffer();
  // Bytes read earlier may lie past the new end, so they are not kept.
  bufferLength_ = 0;
  TFileStream::SetSize(size);
  position_ = std::min(position_, size);
}

void TBufferedFileStream::FlushToDisk() {
  // fsync covers just what the system has been given, so the block goes out first.
  FlushBuffer();
  TFileStream::FlushToDisk();
}
