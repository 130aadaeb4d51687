#pragma once
// Makes one system call of this process fail with a chosen error, as a file
// system or a security module would answer it:
//
//   if (FailSystemCall(SYS_fsetxattr, EACCES)) ...  // every fsetxattr now fails
//
// A filter stays for the rest of the process, so tests install it in a child
// process of their own.

#include <optional>

// Only the calls whose argument (numbered from 0) has the bit flag set.
struct SystemCallFlag {
  int argument;
  unsigned flag;
};

// False when the filter cannot be installed here.
bool FailSystemCall(long number, int error, std::optional<SystemCallFlag> only = std::nullopt);
