#include "fakes/killed_after_change.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace fakes {
namespace {

bool changes_files(const __ptrace_syscall_info& call) {
  const auto nr = static_cast<long>(call.entry.nr);
  switch (nr) {
    case SYS_open:
      return (call.entry.args[1] & (O_CREAT | O_TRUNC)) != 0;
    case SYS_openat:
      return (call.entry.args[2] & (O_CREAT | O_TRUNC)) != 0;
    case SYS_creat:
    case SYS_write:
    case SYS_pwrite64:
    case SYS_writev:
    case SYS_pwritev:
    case SYS_copy_file_range:
    case SYS_sendfile:
    case SYS_fallocate:
    case SYS_truncate:
    case SYS_ftruncate:
    case SYS_fsync:
    case SYS_fdatasync:
    case SYS_mkdir:
    case SYS_mkdirat:
    case SYS_rmdir:
    case SYS_unlink:
    case SYS_unlinkat:
    case SYS_rename:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_link:
    case SYS_linkat:
    case SYS_symlink:
    case SYS_symlinkat:
    case SYS_chmod:
    case SYS_fchmod:
    case SYS_fchmodat:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("traced child: " + what);
}

}  // namespace

TracedEnd run_killed_after_change(int kill_after, const std::function<void()>& body) {
  const pid_t child = ::fork();
  if (child < 0) fail("fork failed");
  if (child == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(120);
    ::raise(SIGSTOP);
    try {
      body();
    } catch (...) {
      ::_exit(121);
    }
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) fail("did not stop");
  // The child dies with this process, whatever ends the test.
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int changes = 0;
  bool counted = false;  // the call that has just been entered changes files
  int deliver = 0;
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, child, nullptr, deliver) != 0) fail("cannot resume");
    deliver = 0;
    if (::waitpid(child, &status, 0) != child) fail("lost");
    if (WIFEXITED(status)) {
      if (WEXITSTATUS(status) == 120) fail("ptrace is not allowed here");
      if (WEXITSTATUS(status) == 121) fail("the body threw");
      return TracedEnd::finished;
    }
    if (WIFSIGNALED(status)) fail("died of signal " + std::to_string(WTERMSIG(status)));
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(status);  // the child's own signal goes on to it
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) fail("no call info");
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
      counted = changes_files(info);
      continue;
    }
    if (info.op != PTRACE_SYSCALL_INFO_EXIT || !counted) continue;
    counted = false;
    if (++changes < kill_after) continue;
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return TracedEnd::killed;
  }
}

}  // namespace fakes
