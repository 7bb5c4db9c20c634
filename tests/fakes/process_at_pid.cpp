/*
 * Uses the raw clone3 call to fork a child at the wanted id, then turns it into a long sleep. The
 * object owns that child: a move hands it over and leaves 0 behind, so one destructor alone kills
 * and reaps it.
 */
#include "fakes/process_at_pid.hpp"

#include <linux/sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace fakes {

std::expected<ProcessAtPid, std::string> ProcessAtPid::start(std::uint64_t pid) {
  // Everything the child touches is ready before the clone: it may only exec or exit.
  char program[] = "/bin/sleep";
  char seconds[] = "600";
  char* argv[] = {program, seconds, nullptr};
  pid_t wanted = static_cast<pid_t>(pid);
  clone_args args{};
  args.exit_signal = SIGCHLD;
  args.set_tid = reinterpret_cast<std::uint64_t>(&wanted);
  args.set_tid_size = 1;
  const long r = ::syscall(SYS_clone3, &args, sizeof args);
  if (r == 0) {
    ::execv(program, argv);
    ::_exit(127);
  }
  if (r < 0)
    return std::unexpected("clone3 at pid " + std::to_string(pid) + ": " + std::strerror(errno));
  return ProcessAtPid(static_cast<std::uint64_t>(r));
}

ProcessAtPid::ProcessAtPid(ProcessAtPid&& other) noexcept : pid_(std::exchange(other.pid_, 0)) {}

ProcessAtPid::~ProcessAtPid() {
  // Id 0 must not reach kill, which would signal the test's own process group.
  if (pid_ == 0) return;
  ::kill(static_cast<pid_t>(pid_), SIGKILL);
  // The killed child keeps its id as a zombie until this wait succeeds, hence the retry after an
  // interrupting signal.
  while (::waitpid(static_cast<pid_t>(pid_), nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace fakes
