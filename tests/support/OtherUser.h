#pragma once
// Runs code in a child process as a user who is not root, for whom the mode
// bits of files and folders hold.

#include <functional>

constexpr int kChildRaised = 126;    // body raised
constexpr int kChildNotNobody = 127; // the child could not become nobody

// Runs body in a child process: as nobody (user and group 65534) when this
// process is root, else as this user. The exit code that body returns (0 to
// 125), one of the two above, or -1 when the child does not end normally.
int InChildNotRoot(const std::function<int()>& body);
