#pragma once
// Wall time and peak resident memory of a command run as a process of its own.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

constexpr int kMeasuredRuns = 3;

struct Figure {
  double seconds = 0;
  long peakKilobytes = 0;
};

// The path of a program built beside the running one.
inline std::string SiblingProgram(const std::string& name) {
  return std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/" + name;
}

// Runs the command (with an optional unmeasured preparation) kMeasuredRuns
// times, its output discarded: the fastest time and the largest peak.
inline Figure Measure(const std::vector<std::string>& command, const std::vector<std::string>& prepare = {}) {
  Figure best{1e9, 0};
  for (int run = 0; run < kMeasuredRuns; ++run) {
    if (!prepare.empty()) {
      std::string line;
      for (const std::string& word : prepare) line += "'" + word + "' ";
      if (std::system(line.c_str()) != 0) std::fprintf(stderr, "preparation failed: %s\n", line.c_str());
    }
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      std::vector<char*> argv;
      for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
      argv.push_back(nullptr);
      if (freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "failed: %s\n", command[0].c_str());
    best.seconds = std::min(best.seconds, seconds);
    best.peakKilobytes = std::max(best.peakKilobytes, usage.ru_maxrss);
  }
  return best;
}
