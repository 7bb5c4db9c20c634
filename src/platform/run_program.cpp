/*
 * Runs a program until it exits or its time runs out, capturing its standard output and error. One
 * poll loop watches both pipes and the exit together, so neither stream can fill up and block the
 * program while the other is read. The program's exit ends the loop, not the end of the streams.
 * Fd owns the pipe ends, so early returns close them, and after a successful spawn each way out of
 * the loop first waits for the child's status.
 */
#include "platform/run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <utility>

#include "infra/try.hpp"

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

std::string os_error_text(int error) { return std::system_category().message(error); }

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  // Leaves -1 behind, so a later reset or the destructor does not close a number the system may
  // have reused.
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

std::expected<Pipe, std::string> make_pipe() {
  int fds[2];
  // Close-on-exec keeps these descriptors out of the started program; the copies that adddup2
  // makes at 1 and 2 do not inherit the flag and stay open there.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(os_error_text(errno));
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
};

// One captured stream: reads what is there, keeps up to the cap, notes the end.
struct Capture {
  Fd fd;
  std::string bytes;
  bool open() const { return fd.get() >= 0; }

  // Reads until the (non-blocking) pipe is empty or ends.
  void read_some() {
    char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n > 0) {
        // Past the cap the bytes are still read but dropped, so the program does not stall on a
        // full pipe. With 10 bytes of room and 100 read, 10 are kept, and later reads keep none.
        const std::size_t room = MAX_CAPTURED_BYTES - std::min(bytes.size(), MAX_CAPTURED_BYTES);
        bytes.append(buffer, std::min<std::size_t>(room, static_cast<std::size_t>(n)));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      fd.reset();  // end of stream or a read error
      return;
    }
  }
  void drain() {
    if (open()) read_some();
  }
};

// Some kernels lack pidfds; then the exit is noticed by polling.
Fd open_pidfd([[maybe_unused]] pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) return Fd(static_cast<int>(fd));
#endif
  return Fd();
}

// Returns the raw wait status, or none while the process is still running; it does not block.
std::optional<int> try_reap(pid_t pid) {
  int raw = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &raw, WNOHANG);
    if (r == pid) return raw;
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return 0;  // already reaped elsewhere: nothing more to learn
    return std::nullopt;
  }
}

int reap_blocking(pid_t pid) {
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  return raw;
}

}  // namespace

ExitStatus exit_status_from_wait(int raw) {
  ExitStatus s;
  // At most one of the two fields is set: on Linux raw 768 is exit code 3, and raw 9 is death by
  // signal 9.
  if (WIFEXITED(raw)) s.code = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) s.signal = WTERMSIG(raw);
  return s;
}

std::expected<ProgramRun, std::string> run_program(const std::string& program,
                                                   const std::vector<std::string>& args,
                                                   std::chrono::milliseconds time_limit,
                                                   const std::filesystem::path& working_directory) {
  auto out = TRY(make_pipe());
  auto err = TRY(make_pipe());

  SpawnSetup setup;
  ::posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&setup.actions, out.write.get(), 1);
  ::posix_spawn_file_actions_adddup2(&setup.actions, err.write.get(), 2);
  // An empty path leaves the program in the caller's working directory.
  if (!working_directory.empty())
    ::posix_spawn_file_actions_addchdir_np(&setup.actions, working_directory.c_str());
  // Its own process group, so a time-out can end whatever the program started too.
  ::posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETPGROUP);
  ::posix_spawnattr_setpgroup(&setup.attr, 0);

  // The pointers borrow from `program` and `args`, which outlive the spawn call; the null at the
  // end marks where the list stops.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int rc =
      ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  if (rc != 0) return std::unexpected(os_error_text(rc));
  // The parent must drop its own write ends, or the pipes would never report end of stream while
  // it still held a writer.
  out.write.reset();
  err.write.reset();

  Capture captures[2] = {{std::move(out.read), {}}, {std::move(err.read), {}}};
  // read_some loops until the pipe is empty, so a blocking read end would hang there and miss the
  // deadline. Only the parent's ends change; the program's output stays blocking.
  for (Capture& c : captures)
    ::fcntl(c.fd.get(), F_SETFL, ::fcntl(c.fd.get(), F_GETFL) | O_NONBLOCK);
  Fd pidfd = open_pidfd(pid);
  const Clock::time_point deadline = Clock::now() + time_limit;
  ProgramRun run;

  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The cast rounds toward zero, so less than a millisecond left counts as expired, and a limit
    // of zero ends the program on the first pass. The kill comes before the blocking wait, which
    // could otherwise last as long as the program does.
    if (left.count() <= 0) {
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      run.status = exit_status_from_wait(reap_blocking(pid));
      run.timed_out = true;
      for (Capture& c : captures) c.drain();
      break;
    }
    // poll skips entries with a negative descriptor, so a stream that has ended or a missing pidfd
    // needs no special case.
    pollfd fds[3] = {{captures[0].fd.get(), POLLIN, 0},
                     {captures[1].fd.get(), POLLIN, 0},
                     {pidfd.get(), POLLIN, 0}};
    // Without a pidfd the exit is checked every 20 ms.
    const int wait_ms =
        static_cast<int>(pidfd.get() >= 0 ? left.count() : std::min<long>(left.count(), 20));
    const int ready = ::poll(fds, 3, wait_ms);
    // An interrupted poll is no failure: the loop comes round again with the remaining time
    // computed afresh.
    if (ready < 0 && errno != EINTR) {
      ::kill(-pid, SIGKILL);
      run.status = exit_status_from_wait(reap_blocking(pid));
      break;
    }
    for (int i = 0; i < 2; ++i)
      if (captures[i].open() && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
        captures[i].read_some();
    // With a pidfd the status is asked for only once it turns readable; without one, on each pass.
    if (pidfd.get() < 0 || (fds[2].revents & POLLIN)) {
      if (auto raw = try_reap(pid)) {
        run.status = exit_status_from_wait(*raw);
        // What the program wrote before it ended is still in the pipes; a child it left behind
        // may keep them open, so only what is there now is taken.
        for (Capture& c : captures) c.drain();
        break;
      }
    }
  }
  run.standard_output = std::move(captures[0].bytes);
  run.standard_error = std::move(captures[1].bytes);
  return run;
}

}  // namespace platform
