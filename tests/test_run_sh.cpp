// run.sh and the program without an X display, and the first run's sample
// set-up that run.sh makes.

#include "sample/SampleArchive.h"
#include "support/ArchiveFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/wait.h>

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

TEST(DisplayCheck, TheProgramOnAnotherPlatformNeedsNoDisplay) {
  const Result result = RunInSource("env -u DISPLAY QT_QPA_PLATFORM=offscreen timeout 1 '" GARVEL_PROGRAM "'");
  EXPECT_EQ(result.status, 124);  // still running when stopped
  EXPECT_EQ(result.err.find("needs an X display"), std::string::npos) << result.err;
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
