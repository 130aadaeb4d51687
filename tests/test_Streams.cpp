#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "support/MemoryStream.h"
#include "support/TempDir.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(MemoryStream, ReadWriteSeekAndShortReads) {
  TMemoryStream stream;
  stream.WriteBuffer("hello", 5);
  EXPECT_EQ(stream.Position(), 5);
  EXPECT_EQ(stream.Size(), 5);
  stream.Seek(-2, soEnd);
  char buffer[8] = {};
  EXPECT_EQ(stream.Read(buffer, 8), 2);
  EXPECT_EQ(std::string(buffer, 2), "lo");
  EXPECT_EQ(stream.Read(buffer, 8), 0);
  stream.SetPosition(1);
  EXPECT_THROW(stream.ReadBuffer(buffer, 5), EReadError);
  stream.SetPosition(7);
  stream.WriteBuffer("!", 1);
  EXPECT_EQ(stream.Size(), 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), 8), std::string("hello\0\0!", 8));
}

TEST(MemoryStream, CopyFromRaisesWhenTheSourceIsShort) {
  TMemoryStream source;
  source.WriteBuffer("abcdef", 6);
  source.SetPosition(2);
  TMemoryStream destination;
  EXPECT_EQ(destination.CopyFrom(source, 3), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(destination.Memory()), 3), "cde");
  EXPECT_THROW(destination.CopyFrom(source, 2), EReadError);
  EXPECT_EQ(destination.CopyFrom(source, 0), 6);  // 0: the whole source
  EXPECT_EQ(destination.Size(), 9);
}

// Written in pieces past the sizes that the allocator keeps on its heap, the
// stream keeps every byte; what it gains by a larger size is zero, and a
// stream moved from is empty.
TEST(MemoryStream, KeepsItsBytesAsItGrowsShrinksAndMoves) {
  TMemoryStream stream;
  std::string expected;
  for (size_t piece = 1; expected.size() < (40u << 20); piece = piece * 7 % 1'000'003 + 1) {
    const std::string bytes(piece, static_cast<char>('a' + piece % 26));
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    expected += bytes;
  }
  EXPECT_TRUE(BytesOf(stream) == expected);
  stream.SetSize(3);
  stream.SetSize(6);
  EXPECT_EQ(BytesOf(stream), expected.substr(0, 3) + std::string(3, '\0'));
  EXPECT_EQ(stream.Position(), 3);

  TMemoryStream moved(std::move(stream));
  EXPECT_EQ(BytesOf(moved), expected.substr(0, 3) + std::string(3, '\0'));
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 0);
  stream = std::move(moved);
  EXPECT_EQ(stream.Size(), 6);
  EXPECT_EQ(moved.Size(), 0);
  stream.Clear();
  EXPECT_EQ(stream.Size(), 0);
  stream.WriteBuffer("again", 5);
  EXPECT_EQ(BytesOf(stream), "again");
}

TEST(FileStream, CreateWriteReopenRead) {
  TempDir dir;
  const std::string name = dir.File("data.bin");
  {
    TFileStream out(name, fmCreate);
    out.WriteBuffer("0123456789", 10);
    out.FlushToDisk();
  }
  TFileStream in(name, fmOpenRead | fmShareDenyWrite);
  EXPECT_EQ(in.Size(), 10);
  in.Seek(4, soBeginning);
  char buffer[16];
  EXPECT_EQ(in.Read(buffer, 16), 6);
  TMemoryStream memory;
  memory.LoadFromFile(name);
  EXPECT_EQ(memory.Size(), 10);
  EXPECT_EQ(memory.Position(), 0);
}

TEST(FileStream, OpenAndCreateErrorsNameTheFile) {
  TempDir dir;
  try {
    TFileStream missing(dir.File("missing.ar"), fmOpenRead);
    FAIL();
  } catch (const EFOpenError& error) {
    EXPECT_NE(error.Message().find("Cannot open file \"" + dir.File("missing.ar") + "\""), std::string::npos);
  }
  EXPECT_THROW(TFileStream(dir.Path(), fmOpenRead), EFOpenError);  // a directory
  EXPECT_THROW(TFileStream(dir.File("no/such/dir.tmp"), fmCreate), EFCreateError);
}

TEST(FileStream, CreateDoesNotFollowASymbolicLink) {
  TempDir dir;
  WriteWholeFile(dir.File("victim"), "keep");
  ASSERT_EQ(::symlink(dir.File("victim").c_str(), dir.File("link.tmp").c_str()), 0);
  EXPECT_THROW(TFileStream(dir.File("link.tmp"), fmCreate), EFCreateError);
  EXPECT_EQ(ReadWholeFile(dir.File("victim")), "keep");
}

// An exclusive create makes a new file only: whatever stands at the name,
// a file or a link (dangling or not), stays as it is.
TEST(FileStream, ExclusiveCreateMakesOnlyANewFile) {
  TempDir dir;
  WriteWholeFile(dir.File("victim"), "keep");
  WriteWholeFile(dir.File("file.tmp"), "other");
  ASSERT_EQ(::symlink(dir.File("victim").c_str(), dir.File("link.tmp").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("missing").c_str(), dir.File("dangling.tmp").c_str()), 0);
  for (const char* name : {"file.tmp", "link.tmp", "dangling.tmp"})
    EXPECT_THROW(TFileStream(dir.File(name), fmCreate | fmExclusive), EFCreateError) << name;
  EXPECT_EQ(ReadWholeFile(dir.File("file.tmp")), "other");
  EXPECT_EQ(ReadWholeFile(dir.File("victim")), "keep");
  EXPECT_FALSE(FileExists(dir.File("missing")));
  {
    TFileStream created(dir.File("new.tmp"), fmCreate | fmExclusive);
    created.WriteBuffer("new", 3);
  }
  EXPECT_EQ(ReadWholeFile(dir.File("new.tmp")), "new");
}

// A file is locked through a handle open for reading and writing, as locks
// over a network file system need; another's lock is waited for until the
// deadline only.
TEST(FileStream, OpenLockedLocksAWritableHandleUntilTheDeadline) {
  TempDir dir;
  WriteWholeFile(dir.File("car.ar"), "archive");
  const auto now = [] { return std::chrono::steady_clock::now(); };
  {
    const TLockedFile locked = OpenLocked(dir.File("car.ar"), now());
    ASSERT_EQ(locked.Outcome, TLockOutcome::Locked);
    EXPECT_EQ(::fcntl(locked.File->Handle(), F_GETFL) & O_ACCMODE, O_RDWR);
    EXPECT_EQ(OpenLocked(dir.File("car.ar"), now() + std::chrono::milliseconds(50)).Outcome, TLockOutcome::Busy);
  }
  EXPECT_EQ(OpenLocked(dir.File("car.ar"), now()).Outcome, TLockOutcome::Locked);
}

// A path that another program made lead to no file any more is reported as
// such, whatever stands there now, and raises nothing.
TEST(FileStream, OpenLockedFindsNoFileWhereThePathLeadsToNone) {
  TempDir dir;
  WriteWholeFile(dir.File("file"), "x");
  std::filesystem::create_directory(dir.File("folder.ar"));
  std::filesystem::create_symlink(dir.File("loop.ar"), dir.File("loop.ar"));
  for (const char* path : {"missing.ar", "folder.ar", "loop.ar", "file/car.ar"})
    EXPECT_EQ(OpenLocked(dir.File(path), std::chrono::steady_clock::now()).Outcome, TLockOutcome::Missing) << path;
}

// The same mix of small and large reads, writes and seeks on a buffered file
// stream (buffer of 8 bytes) and on a memory stream leaves the same bytes.
TEST(BufferedFileStream, BehavesLikeAnUnbufferedStream) {
  TempDir dir;
  TBufferedFileStream file(dir.File("buffered"), fmCreate, 8);
  TMemoryStream memory;
  const std::string large(20, 'L');
  for (TStream* stream : {static_cast<TStream*>(&file), static_cast<TStream*>(&memory)}) {
    stream->WriteBuffer("abc", 3);
    stream->WriteBuffer(large.data(), 20);
    stream->WriteBuffer("defg", 4);
    stream->SetPosition(1);
    stream->WriteBuffer("XY", 2);
    EXPECT_EQ(stream->Size(), 27);
    stream->SetPosition(2);
    char read[32] = {};
    EXPECT_EQ(stream->Read(read, 3), 3);
    EXPECT_EQ(std::string(read, 3), "YLL");
    EXPECT_EQ(stream->Position(), 5);
    stream->Seek(-4, soEnd);
    EXPECT_EQ(stream->Read(read, 32), 4);
    EXPECT_EQ(std::string(read, 4), "defg");
    stream->WriteBuffer("!", 1);
  }
  file.FlushToDisk();
  EXPECT_EQ(ReadWholeFile(dir.File("buffered")),
            std::string(reinterpret_cast<const char*>(memory.Memory()), static_cast<size_t>(memory.Size())));
}

}  // namespace
