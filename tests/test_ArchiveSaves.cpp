// Saves made by processes of their own: two at once on one archive, one
// while another program re-points the link to it, and under strace to see
// what a save forces onto the disk and how long it holds its lock.

#include "rtl/Streams.h"
#include "support/ArchiveFixture.h"
#include "support/TempDir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Large enough that a rewrite takes a while, so that the two saves overlap.
const std::vector<FixtureEntry> kCar = {
    {"geometry/car.pkg", std::string(1 << 20, 'g'), false},
    {"texture/car_01.tex", std::string(9000, 't')},
    {"tune/car.info", "description=Car\r\n", false},
};

// An archive_save process, stopped after its open until its input is closed.
class Saver {
public:
  Saver(const std::string& archive, const std::string& name, const std::string& content) {
    // Close-on-exec, so that no other saver holds this one's input open.
    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(input[0], STDIN_FILENO);
      ::dup2(output[1], STDOUT_FILENO);
      for (const int fd : {input[0], input[1], output[0], output[1]}) ::close(fd);
      ::execl(ARCHIVE_SAVE, ARCHIVE_SAVE, archive.c_str(), name.c_str(), content.c_str(), nullptr);
      ::_exit(3);
    }
    ::close(input[0]);
    ::close(output[1]);
    input_ = input[1];
    output_ = ::fdopen(output[0], "r");
  }
  ~Saver() { Finish(); }

  pid_t Pid() const { return pid_; }
  // True once the process has opened the archive.
  bool WaitUntilOpened() {
    char line[16] = {};
    return std::fgets(line, sizeof line, output_) != nullptr && std::string(line) == "opened\n";
  }
  void Go() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  // The exit code: 0 saved, 1 refused.
  int Finish() {
    Go();
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::fclose(output_);
      pid_ = -1;
    }
    return code_;
  }

private:
  pid_t pid_ = -1;
  int input_ = -1;
  FILE* output_ = nullptr;
  int code_ = -1;
};

// Processes start slowly under the address sanitizer: fewer runs there.
#ifdef __SANITIZE_ADDRESS__
constexpr int kRuns = 6;
#else
constexpr int kRuns = 20;
#endif

// Two editors that opened one archive save at the same moment, many times:
// the archive stays whole and holds every save that reported success.
TEST(ArchiveSaves, TwoProcessesSavingOneArchiveAtOnce) {
  for (int run = 0; run < kRuns; ++run) {
    TempDir dir;
    const std::string path = dir.File("car.ar");
    WriteArchive(path, kCar);
    Saver first(path, "tune/first.txt", "first " + std::to_string(run));
    Saver second(path, "tune/second.txt", "second " + std::to_string(run));
    ASSERT_TRUE(first.WaitUntilOpened());
    ASSERT_TRUE(second.WaitUntilOpened());
    first.Go();
    second.Go();
    const int codes[] = {first.Finish(), second.Finish()};

    ASSERT_TRUE(UnzipTestPasses(path)) << run;
    const auto entries = ReadArchiveEntries(path);
    for (const FixtureEntry& entry : kCar) EXPECT_EQ(entries.at(entry.name), entry.data) << run;
    int saved = 0;
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(codes[i] == 0 || codes[i] == 1) << run << ": " << codes[i];
      const std::string name = i == 0 ? "tune/first.txt" : "tune/second.txt";
      if (codes[i] != 0) continue;
      ++saved;
      ASSERT_EQ(entries.count(name), 1u) << run << " " << name;
      EXPECT_EQ(entries.at(name), (i == 0 ? "first " : "second ") + std::to_string(run));
    }
    EXPECT_GE(saved, 1) << run;
    EXPECT_FALSE(std::ifstream(path + ".temp.tmp").good()) << run;
  }
}

// True once the process holds the file open (within 30 seconds).
bool WaitUntilItOpens(pid_t pid, const std::string& file) {
  const std::filesystem::path wanted = std::filesystem::canonical(file);
  const std::filesystem::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
  for (int i = 0; i < 30000; ++i) {
    std::error_code ignored;
    for (const auto& descriptor : std::filesystem::directory_iterator(descriptors, ignored))
      if (std::filesystem::read_symlink(descriptor.path(), ignored) == wanted) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Another program points the link to the archive elsewhere while a save
// waits for the lock: the save rewrites the file it checked, from that file.
TEST(ArchiveSaves, ASaveCopiesTheFileItChecked) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("real"));
  const std::string real = dir.File("real/car.ar"), other = dir.File("other.ar"), link = dir.File("car.ar");
  WriteArchive(real, kCar);
  std::vector<FixtureEntry> otherCar = kCar;
  otherCar[0].data.assign(otherCar[0].data.size(), 'o');  // the same layout, other bytes
  WriteArchive(other, otherCar);
  const std::string otherBytes = ReadWholeFile(other);
  std::filesystem::create_symlink(real, link);

  Saver saver(link, "tune/new.txt", "new");
  ASSERT_TRUE(saver.WaitUntilOpened());
  {
    TFileStream held(real, fmOpenRead);
    // As another instance's rewrite would; released before the saver is waited for.
    ASSERT_TRUE(held.Lock(std::chrono::steady_clock::now()));
    saver.Go();
    ASSERT_TRUE(WaitUntilItOpens(saver.Pid(), real));  // and waits for the lock
    std::filesystem::create_symlink(other, link + ".new");
    std::filesystem::rename(link + ".new", link);
  }
  EXPECT_EQ(saver.Finish(), 0);

  std::map<std::string, std::string> expected = {{"tune/new.txt", "new"}};
  for (const FixtureEntry& entry : kCar) expected[entry.name] = entry.data;
  EXPECT_TRUE(UnzipTestPasses(real));
  EXPECT_EQ(ReadArchiveEntries(real), expected);
  EXPECT_EQ(ReadWholeFile(other), otherBytes);
}

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The number that a system call line returns ("... = 5").
int Result(const std::string& line) { return std::atoi(line.substr(line.rfind("= ") + 2).c_str()); }

// The system calls that one save of a new entry into the archive at path
// makes, as strace writes them; empty when the save failed.
std::vector<std::string> TracedSave(const TempDir& dir, const std::string& path, const std::string& calls) {
  // The leak checker of a sanitizer build cannot run under strace.
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -qq -o '" + dir.File("trace") + "' -e trace=" +
                              calls + " " + ARCHIVE_SAVE + " '" + path + "' tune/new.txt new </dev/null >/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  return Lines(dir.File("trace"));
}

bool StraceTraces() { return std::system("strace -o /dev/null true 2>/dev/null") == 0; }

// A save forces the new archive onto the disk before the rename, and the
// folder that holds the new name after it.
TEST(ArchiveSaves, ASaveIsOnTheDiskWhenItReturns) {
  if (!StraceTraces()) GTEST_SKIP() << "strace cannot trace here";
  TempDir dir;
  const std::string path = dir.File("car.ar");
  WriteArchive(path, kCar);
  const std::vector<std::string> trace = TracedSave(dir, path, "openat,fsync,rename,renameat,renameat2");
  ASSERT_FALSE(trace.empty());
  const std::string folder = std::filesystem::canonical(dir.Path()).string() + "/";
  const std::string temporary = "\"" + folder + "car.ar.temp.tmp\"";
  int temporaryFile = -1, directory = -1;
  bool renamed = false, fileFlushed = false, directoryFlushed = false;
  for (const std::string& line : trace) {
    if (line.rfind("openat(", 0) == 0 && line.find(temporary + ", ") != std::string::npos) temporaryFile = Result(line);
    if (line.rfind("openat(", 0) == 0 && line.find("\"" + folder + "\", ") != std::string::npos &&
        line.find("O_DIRECTORY") != std::string::npos)
      directory = Result(line);
    if (line.rfind("fsync(", 0) == 0) {
      const int fd = std::atoi(line.c_str() + 6);
      if (!renamed && fd == temporaryFile) fileFlushed = true;
      if (renamed && fd == directory && Result(line) == 0) directoryFlushed = true;
    }
    if (line.find("rename") == 0 && line.find(temporary) != std::string::npos) renamed = true;
  }
  EXPECT_TRUE(renamed);
  EXPECT_TRUE(fileFlushed);
  EXPECT_TRUE(directoryFlushed);
}

// The new archive stays locked until the save has read it again, so that no
// other instance can replace it before this one knows what it wrote.
TEST(ArchiveSaves, TheNewArchiveStaysLockedUntilItIsReadAgain) {
  if (!StraceTraces()) GTEST_SKIP() << "strace cannot trace here";
  TempDir dir;
  const std::string path = dir.File("car.ar");
  WriteArchive(path, kCar);
  const std::vector<std::string> trace = TracedSave(dir, path, "openat,close,flock,renameat2");
  ASSERT_FALSE(trace.empty());
  const auto at = [&](size_t from, const std::function<bool(const std::string&)>& wanted) {
    for (size_t i = from; i < trace.size(); ++i)
      if (wanted(trace[i])) return i;
    return trace.size();
  };
  const auto opens = [](const std::string& line, const std::string& name) {
    return line.rfind("openat(", 0) == 0 && line.find("/" + name + "\", ") != std::string::npos;
  };
  const auto call = [](const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; };

  const size_t created = at(0, [&](const std::string& line) { return opens(line, "car.ar.temp.tmp"); });
  ASSERT_LT(created, trace.size());
  const std::string temporary = std::to_string(Result(trace[created]));
  const size_t locked = at(created, [&](const std::string& l) { return call(l, "flock(" + temporary + ", LOCK_EX"); });
  const size_t exchanged = at(locked, [&](const std::string& l) { return call(l, "renameat2(") && Result(l) == 0; });
  const size_t released = at(exchanged, [&](const std::string& l) {
    return call(l, "close(" + temporary + ")") || call(l, "flock(" + temporary + ", LOCK_UN");
  });
  ASSERT_LT(released, trace.size());
  // The last read of the archive's name before the lock goes is the reopen's.
  size_t reopened = trace.size();
  for (size_t i = exchanged; i < released; ++i)
    if (opens(trace[i], "car.ar")) reopened = i;
  ASSERT_LT(reopened, released) << "the lock went before the archive was read again";
  const std::string reading = std::to_string(Result(trace[reopened]));
  EXPECT_LT(at(reopened, [&](const std::string& l) { return call(l, "close(" + reading + ")"); }), released);
  // What the reopen read is the new archive.
  EXPECT_EQ(ReadArchiveEntries(path).at("tune/new.txt"), "new");
}

}  // namespace
