#include "support/SystemCallFault.h"

#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <vector>

namespace {

#if defined(__x86_64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned kArchitecture = 0;
#endif

sock_filter Load(size_t offset) { return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned>(offset)); }
sock_filter Return(unsigned action) { return BPF_STMT(BPF_RET | BPF_K, action); }
// Goes on with the next instruction when the loaded word equals value, else skips skip of them.
sock_filter IfEqual(unsigned value, unsigned char skip) { return BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, skip); }

}  // namespace

bool FailSystemCall(long number, int error, std::optional<SystemCallFlag> only) {
  if (kArchitecture == 0) return false;
  const unsigned fail = SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA);
  std::vector<sock_filter> program = {
      Load(offsetof(seccomp_data, arch)),
      IfEqual(kArchitecture, only ? 5 : 3),
      Load(offsetof(seccomp_data, nr)),
      IfEqual(static_cast<unsigned>(number), only ? 3 : 1),
  };
  if (only) {
    // The argument's low half, little-endian first, where the flags of a call are.
    program.push_back(Load(offsetof(seccomp_data, args) + sizeof(__u64) * static_cast<size_t>(only->argument)));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, only->flag, 0, 1));
  }
  program.push_back(Return(fail));
  program.push_back(Return(SECCOMP_RET_ALLOW));
  const sock_fprog filter = {static_cast<unsigned short>(program.size()), program.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}
