/*
 * Starts a program with its standard output and standard error on two pipes, then lets the caller
 * read them and poll for its end. spawn_piped wraps the read ends in PipeReader objects and moves
 * them, with the pid, into the ChildProcess. Reading blocks until bytes arrive or the stream ends,
 * while try_wait returns at once. A pipe ends only when no process holds its write end, so this
 * process closes its own copies right after the spawn.
 */
#include "platform/child_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

extern char** environ;

namespace platform {
namespace {

std::string system_text(int error) { return std::system_category().message(error); }

}  // namespace

PipeReader::PipeReader(PipeReader&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PipeReader& PipeReader::operator=(PipeReader&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

PipeReader::~PipeReader() { close(); }

void PipeReader::close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second close, or the destructor after it, do nothing rather than close a number since
  // reused.
  fd_ = -1;
}

std::expected<std::size_t, std::string> PipeReader::read(char* buffer, std::size_t size) {
  // A closed or moved-from reader looks like an ended stream.
  if (fd_ < 0) return 0;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    return std::unexpected(system_text(errno));
  }
}

std::expected<std::optional<ExitStatus>, std::string> ChildProcess::try_wait() {
  // A reaped child cannot be waited for again: waitpid would fail, and the number may pass to
  // another process. Later calls therefore answer from the stored status.
  if (ended_) return ended_;
  int raw = 0;
  for (;;) {
    const pid_t r = ::waitpid(static_cast<pid_t>(pid_), &raw, WNOHANG);
    if (r == static_cast<pid_t>(pid_)) {
      ended_ = exit_status_from_wait(raw);
      return ended_;
    }
    if (r == 0) return std::optional<ExitStatus>{};
    if (errno == EINTR) continue;
    return std::unexpected(system_text(errno));
  }
}

std::expected<ChildProcess, SpawnFailure> spawn_piped(const std::string& program,
                                                      const std::vector<std::string>& args,
                                                      const std::filesystem::path& working_dir,
                                                      std::span<const int> inherited) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::unexpected(SpawnFailure{errno, system_text(errno)});
  if (::pipe2(err, O_CLOEXEC) != 0) {
    // Saved first, since the two closes may overwrite errno.
    const int e = errno;
    ::close(out[0]);
    ::close(out[1]);
    return std::unexpected(SpawnFailure{e, system_text(e)});
  }
  // Owned from here on, so the early return after a failed spawn closes both read ends.
  PipeReader out_read(out[0]);
  PipeReader err_read(err[0]);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  ::posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // A descriptor put onto its own number loses its close-on-exec flag in the child alone.
  for (const int fd : inherited) ::posix_spawn_file_actions_adddup2(&actions, fd, fd);
  ::posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
  // Signals blocked or ignored by launcher threads must not carry over into the game.
  posix_spawnattr_t attr;
  ::posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  ::posix_spawnattr_setsigmask(&attr, &none);
  ::posix_spawnattr_setsigdefault(&attr, &defaults);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // The pointers lead into program and args, which outlive the spawn call; args {"-v"} gives
  // program, "-v", null.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const bool has_slash = program.find('/') != std::string::npos;
  const int rc = has_slash
                     ? ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ)
                     : ::posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attr);
  ::close(out[1]);
  ::close(err[1]);
  // posix_spawn returns its error number instead of setting errno.
  if (rc != 0) return std::unexpected(SpawnFailure{rc, system_text(rc)});
  return ChildProcess(static_cast<std::uint64_t>(pid), std::move(out_read), std::move(err_read));
}

}  // namespace platform
