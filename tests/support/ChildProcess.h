#pragma once
// Runs code in a child process of its own, for what a test must not do to
// itself: change its user, install a system call filter, mount.

#include <functional>

constexpr int kChildRaised = 126;     // body raised
constexpr int kChildNotNobody = 127;  // the child could not become nobody

// Runs body in a child process: the exit code that body returns (0 to 125),
// kChildRaised, or -1 when the child does not end normally.
int InChild(const std::function<int()>& body);

// Runs body in a child process as a user who is not root, for whom the mode
// bits of files and folders hold: as nobody (user and group 65534) when this
// process is root, else as this user. As InChild, or kChildNotNobody.
int InChildNotRoot(const std::function<int()>& body);
