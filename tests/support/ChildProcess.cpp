#include "support/ChildProcess.h"

#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

// Leaves root for nobody. A process that changes its user this way may not
// read its own /proc entries until it is made dumpable again.
bool BecomeNobody() {
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 &&
         ::prctl(PR_SET_DUMPABLE, 1) == 0;
}

}  // namespace

int InChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    int code = kChildRaised;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int InChildNotRoot(const std::function<int()>& body) {
  return InChild([&] { return ::geteuid() == 0 && !BecomeNobody() ? kChildNotNobody : body(); });
}
