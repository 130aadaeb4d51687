// run.sh and the program without an X display, the Qt platform that the
// program runs on, and the first run's sample set-up that run.sh makes.

#include "sample/SampleArchive.h"
#include "support/ArchiveFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Result {
  int status;
  std::string out;
  std::string err;
};

// Runs the command line in the folder, without input.
Result RunIn(const std::string& folder, const std::string& command) {
  const TempDir output;
  const std::string line = "cd '" + folder + "' && " + command + " </dev/null >'" + output.File("out") + "' 2>'" +
                           output.File("err") + "'";
  const int status = std::system(line.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(output.File("out")),
          ReadWholeFile(output.File("err"))};
}

Result RunInSource(const std::string& command) { return RunIn(GARVEL_SOURCE_DIR, command); }

// The one line, on the error output, that says how to run headless and what
// keeps the display from being reached.
void ExpectNoDisplayLine(const Result& result, const std::string& problem, const std::string& what) {
  EXPECT_EQ(result.status, 1) << what;
  EXPECT_EQ(result.out, "") << what;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << what << ": " << result.err;
  EXPECT_TRUE(result.err.ends_with("\n")) << what;
  for (const std::string& part : {std::string("needs an X display (X11 or XWayland), and ") + problem + ".",
                                  std::string("xvfb-run"), std::string("VNC viewer")})
    EXPECT_NE(result.err.find(part), std::string::npos) << what << ": " << part;
}

TEST(RunSh, WithoutAnXDisplayItSaysHowToRunHeadless) {
  // A copy of run.sh and its display check whose set-up step only leaves a
  // mark and fails, so that neither the set-up nor a build runs here.
  const TempDir copy;
  std::filesystem::create_directory(copy.File("scripts"));
  for (const std::string file : {"run.sh", "scripts/check-display.sh", "scripts/no-display.txt"})
    std::filesystem::copy_file(GARVEL_SOURCE_DIR "/" + file, copy.File(file));
  const std::string setUp = copy.File("scripts/setup.sh"), mark = copy.File("set-up ran");
  WriteWholeFile(setUp, "#!/bin/sh\ntouch '" + mark + "'\nexit 1\n");
  std::filesystem::permissions(setUp, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);

  struct Case {
    const char* what;
    const char* environment;
    const char* problem;
  };
  const Case cases[] = {
      {"no display at all", "env -u DISPLAY -u WAYLAND_DISPLAY", "DISPLAY is not set"},
      {"an empty DISPLAY", "env -u WAYLAND_DISPLAY DISPLAY=", "DISPLAY is empty"},
      {"Wayland without XWayland", "env -u DISPLAY WAYLAND_DISPLAY=wayland-0", "DISPLAY is not set"},
  };
  for (const Case& c : cases) {
    ExpectNoDisplayLine(RunIn(copy.Path(), std::string(c.environment) + " ./run.sh"), c.problem, c.what);
    EXPECT_FALSE(std::filesystem::exists(mark)) << c.what;
  }
}

TEST(RunSh, WithAnXDisplayTheCheckLetsItStart) {
  const Result result = RunInSource("xvfb-run -a env -u WAYLAND_DISPLAY scripts/check-display.sh");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out + result.err, "");
}

// A display number where no X server runs.
std::string UnusedDisplay() {
  for (int number = 900;; ++number) {
    const std::string n = std::to_string(number);
    if (!std::filesystem::exists("/tmp/.X" + n + "-lock") && !std::filesystem::exists("/tmp/.X11-unix/X" + n))
      return ":" + n;
  }
}

// run.sh's check and the program, on Qt's xcb platform, say the same line.
TEST(DisplayCheck, TheCheckAndTheProgramSayWhyTheDisplayCannotBeReached) {
  const std::string unused = UnusedDisplay();
  struct Case {
    std::string environment;
    std::string problem;
  };
  const Case cases[] = {
      {"-u DISPLAY", "DISPLAY is not set"},
      {"DISPLAY=", "DISPLAY is empty"},
      {"DISPLAY=" + unused, "no X server answers at DISPLAY=" + unused},
  };
  for (const Case& c : cases) {
    const Result check = RunInSource("env " + c.environment + " scripts/check-display.sh");
    ExpectNoDisplayLine(check, c.problem, "check, " + c.environment);
    const Result program = RunInSource("env -u QT_QPA_PLATFORM " + c.environment + " '" GARVEL_PROGRAM "'");
    ExpectNoDisplayLine(program, c.problem, "program, " + c.environment);
    EXPECT_EQ(program.err, check.err) << c.environment;
  }
}

// Runs the program behind the command that gives it its display (or none),
// with QT_QPA_PLATFORM set to the list, and stops it after a second. Qt logs
// the platform plugins it tries.
Result RunProgram(const std::string& display, const std::string& platforms) {
  return RunInSource(display + " env QT_LOGGING_RULES=qt.qpa.plugin.debug=true QT_QPA_PLATFORM='" + platforms +
                     "' timeout 1 '" GARVEL_PROGRAM "'");
}

// The platform plugins that Qt tried to load, as its log names them:
// '"xcb" with arguments QList()'.
std::vector<std::string> TriedPlatforms(const std::string& err) {
  const std::string mark = "Attempting to load Qt platform plugin ";
  std::vector<std::string> tried;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    if (const auto at = line.find(mark); at != std::string::npos) tried.push_back(line.substr(at + mark.size()));
  return tried;
}

// A headless platform named first is the one the program runs on, as named.
TEST(DisplayCheck, TheProgramOnAHeadlessPlatformNeedsNoDisplay) {
  struct Case {
    const char* platforms;
    const char* tried;
  };
  const Case cases[] = {
      {"offscreen", R"("offscreen" with arguments QList())"},
      {"; Minimal:enable_fonts;xcb", R"("minimal" with arguments QList("enable_fonts"))"},
  };
  for (const Case& c : cases) {
    const Result result = RunProgram("env -u DISPLAY", c.platforms);
    EXPECT_EQ(result.status, 124) << c.platforms << ": " << result.err;  // still running when stopped
    EXPECT_EQ(TriedPlatforms(result.err), std::vector<std::string>{c.tried}) << c.platforms;
    EXPECT_EQ(result.err.find("needs an X display"), std::string::npos) << c.platforms << ": " << result.err;
  }
}

// An X server of the test's own (Xvfb). It picks a free display and names it
// once it takes connections, and it ends with the test, also when the test
// dies.
class VirtualScreen {
public:
  VirtualScreen() {
    int named[2];
    if (::pipe2(named, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::dup2(named[1], 3);
      ::dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24", nullptr);
      ::_exit(127);
    }
    ::close(named[1]);
    std::string number;
    for (char c; ::read(named[0], &c, 1) == 1 && c != '\n';) number += c;
    ::close(named[0]);
    if (number.empty()) {
      ::waitpid(pid_, nullptr, 0);
      throw std::runtime_error("Xvfb did not start");
    }
    display_ = ":" + number;
  }
  ~VirtualScreen() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  const std::string& Display() const { return display_; }

private:
  pid_t pid_;
  std::string display_;
};

// Whatever else the list names (Wayland, say), the program runs on xcb, which
// gives the 3D view its X window, and so needs the X display.
TEST(DisplayCheck, TheProgramRunsOnXcbWhateverElseThePlatformListNames) {
  struct Case {
    const char* platforms;
    const char* xcbArguments;  // as Qt's log lists them
  };
  const Case cases[] = {
      {"wayland", ""},
      {"wayland;xcb", ""},
      {"wayland-egl", ""},
      {"eglfs", ""},
      {"no-such-platform", ""},
      {"wayland;xcb:foo=1,bar:baz", R"("foo=1,bar", "baz")"},
      {" XCB :foo;offscreen", R"("foo")"},
      {"; ;", ""},
  };
  const VirtualScreen screen;
  const std::string unused = UnusedDisplay();
  for (const Case& c : cases) {
    const Result onX = RunProgram("env -u XAUTHORITY DISPLAY=" + screen.Display(), c.platforms);
    EXPECT_EQ(onX.status, 124) << c.platforms << ": " << onX.err;  // still running when stopped
    EXPECT_EQ(TriedPlatforms(onX.err), std::vector<std::string>{R"("xcb" with arguments QList()" +
                                                                std::string(c.xcbArguments) + ")"})
        << c.platforms;
    ExpectNoDisplayLine(RunProgram("env -u DISPLAY", c.platforms), "DISPLAY is not set", c.platforms);
    ExpectNoDisplayLine(RunProgram("env DISPLAY=" + unused, c.platforms), "no X server answers at DISPLAY=" + unused,
                        c.platforms);
  }
}

// The first run's set-up in a program folder and a sample folder of a test's own.
class FirstRun : public ::testing::Test {
protected:
  FirstRun() { std::filesystem::create_directories(ProgramDir()); }

  std::string ProgramDir() const { return dir.File("program"); }
  std::string SampleDir() const { return dir.File("sample"); }
  std::string Settings() const { return ProgramDir() + "/Garvel.ini"; }
  std::string Presets() const { return ProgramDir() + "/data/cameras"; }
  std::string Archive() const { return SampleDir() + "/sample.ar"; }

  Result Prepare() const {
    return RunInSource("scripts/first-run.sh '" SAMPLE_GENERATOR "' '" + ProgramDir() + "' '" + SampleDir() + "'");
  }

  std::set<std::string> PresetFiles() const {
    std::set<std::string> files;
    for (const auto& file : std::filesystem::directory_iterator(Presets())) files.insert(file.path().filename());
    return files;
  }

  TempDir dir;
};

TEST_F(FirstRun, WritesTheSamplePresetsAndSettings) {
  const Result result = Prepare();
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out + result.err, "");

  EXPECT_EQ(ReadWholeFile(Settings()), std::filesystem::weakly_canonical(SampleDir()).string() + "\r\n");
  EXPECT_TRUE(UnzipTestPasses(Archive()));
  std::set<std::string> presets;
  for (const std::string& name : SampleCameraPresets()) presets.insert(name + ".txt");
  EXPECT_EQ(PresetFiles(), presets);
}

// A write that fails (a full disk) fails the generator, which leaves no
// sample archive under its name.
TEST(SampleGenerator, FailsWhenAWriteFails) {
  struct Case {
    const char* what;
    const char* file;  // the file that the write goes to
  };
  const Case cases[] = {{"archive", "sample.ar.part"}, {"presets", "Close chase.txt"}};
  for (const Case& c : cases) {
    const TempDir dir;
    std::filesystem::create_symlink("/dev/full", dir.File(c.file));
    const std::string target = c.what == std::string("archive") ? dir.File("sample.ar") : dir.Path();
    const Result result = RunInSource("'" SAMPLE_GENERATOR "' " + std::string(c.what) + " '" + target + "'");
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_TRUE(result.err.starts_with("garvel_sample: ")) << c.what << ": " << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("sample.ar"))) << c.what;
  }
}

TEST_F(FirstRun, KeepsWhatIsThere) {
  std::filesystem::create_directories(Presets());
  std::filesystem::create_directories(SampleDir());
  WriteWholeFile(Settings(), "/home\r\n");
  WriteWholeFile(Presets() + "/mine.txt", "my camera\r\n");
  WriteWholeFile(Archive(), "my archive");

  ASSERT_EQ(Prepare().status, 0);
  EXPECT_EQ(ReadWholeFile(Settings()), "/home\r\n");
  EXPECT_EQ(PresetFiles(), (std::set<std::string>{"mine.txt"}));
  EXPECT_EQ(ReadWholeFile(Archive()), "my archive");

  // A sample removed since is written again; the rest stays.
  std::filesystem::remove(Archive());
  ASSERT_EQ(Prepare().status, 0);
  EXPECT_TRUE(UnzipTestPasses(Archive()));
  EXPECT_EQ(ReadWholeFile(Settings()), "/home\r\n");
  EXPECT_EQ(PresetFiles(), (std::set<std::string>{"mine.txt"}));
}

}  // namespace
