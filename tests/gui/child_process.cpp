/*
 * Starts programs as children of the test process, optionally traced, and owns each until its end
 * is collected. start forks with a merged environment and learns through a close-on-exec pipe
 * whether the exec worked. After that running, run_until_call and stop collect the exit status and
 * hand it to record, because the system gives it out once only; wait_for and wait poll running,
 * and the destructor calls stop. EndedFlag stands apart: it watches a process from its own thread
 * and does not reap it.
 */
#include "gui/child_process.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace gui {
namespace {

// The test's own environment with the changes laid over it. An empty value removes the variable,
// so a change cannot set one to empty text.
std::vector<std::string> merged_environment(const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [k, v] : changes) {
    if (v.empty())
      env.erase(k);
    else
      env[k] = v;
  }
  std::vector<std::string> out;
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

// The pointers borrow from `texts`, which must stay alive and unchanged until the exec. execve
// needs the closing null.
std::vector<char*> pointers(const std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (const auto& t : texts) out.push_back(const_cast<char*>(t.c_str()));
  out.push_back(nullptr);
  return out;
}

// The child's side of the start: only async-signal-safe calls between fork and exec. An error
// goes to `report` as its errno; a successful exec closes it empty.
[[noreturn]] void exec_child(pid_t parent, char* const* argv, char* const* envp, const char* log,
                             int inherited, bool traced, int report) {
  // Dies with the test process, even one that crashed or was killed.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
  ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
  // All descriptors from 3 up were just marked to close at exec; clearing the mark on this one
  // lets the program inherit it.
  if (inherited >= 0) ::fcntl(inherited, F_SETFD, 0);
  if (log) {
    // dup2 makes copies without the close-on-exec mark, so outputs 1 and 2 last through the exec
    // while `fd` itself closes.
    const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) {
      const int error = errno;
      (void)!::write(report, &error, sizeof error);
      ::_exit(127);
    }
  }
  // Traced, the exec stops it before the program's first instruction.
  if (!traced || ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0) ::execve(argv[0], argv, envp);
  // Reached only when the trace request or the exec failed, as a successful execve does not
  // return.
  const int error = errno;
  (void)!::write(report, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env,
                           const std::string& log_file, int inherited) {
  start(argv, env, log_file, inherited, Traced::no);
}

std::unique_ptr<ChildProcess> ChildProcess::start_traced(
    const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
    const std::string& log_file) {
  std::unique_ptr<ChildProcess> child(new ChildProcess());
  child->start(argv, env, log_file, -1, Traced::yes);
  int status = 0;
  // The exec stops a traced child, and the options below can be set only while it is stopped.
  if (::waitpid(child->pid_, &status, 0) != child->pid_ || !WIFSTOPPED(status))
    throw std::runtime_error("the traced " + child->name_ + " did not stop at its start");
  ::ptrace(PTRACE_SETOPTIONS, child->pid_, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  return child;
}

void ChildProcess::start(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env, const std::string& log_file,
                         int inherited, Traced traced) {
  name_ = argv.at(0);
  // Built before the fork, because the child may not allocate between fork and exec.
  const auto envs = merged_environment(env);
  const auto argp = pointers(argv);
  const auto envp = pointers(envs);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0)
    throw std::runtime_error("cannot start " + name_ + ": pipe: " + std::strerror(errno));
  // Read before the fork: if the parent dies before the child has asked for its death signal,
  // getppid no longer matches and the child exits.
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(report[0]);
    exec_child(parent, argp.data(), envp.data(), log_file.empty() ? nullptr : log_file.c_str(),
               inherited, traced == Traced::yes, report[1]);
  }
  // Saved before the close can change errno. The parent's write end must be closed, or the read
  // below would never see the end of the pipe.
  const int fork_error = errno;
  ::close(report[1]);
  if (pid_ < 0) {
    ::close(report[0]);
    throw std::runtime_error("cannot start " + name_ + ": fork: " + std::strerror(fork_error));
  }
  int error = 0;
  ssize_t got;
  while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  // Bytes here are the child's errno, such as 2 for a program that does not exist. The child is
  // reaped before the throw, since a constructor that throws gets no destructor call.
  if (got > 0) {
    wait();
    throw std::runtime_error("cannot start " + name_ + ": " + std::strerror(error));
  }
}

// Nothing is started here, but the result owns the process and stops it when it goes. Its end is
// collected by waitpid, which works only for children of this process.
std::unique_ptr<ChildProcess> ChildProcess::adopt(pid_t pid, std::string name) {
  std::unique_ptr<ChildProcess> child(new ChildProcess());
  child->pid_ = pid;
  child->name_ = std::move(name);
  return child;
}

// Runs a child from start_traced until the call `number` returns with `ready` true, runs `there`
// while the child is held still, then detaches it. False when the child ended first or a trace
// request failed. Call it on the thread that started the child, as ptrace obeys only the tracing
// thread.
bool ChildProcess::run_until_call(long number, const std::function<bool()>& ready,
                                  const std::function<void()>& there) {
  long entered = -1;
  int deliver = 0;
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, pid_, nullptr, deliver) != 0) return false;
    deliver = 0;
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return false;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      record(status);
      return false;
    }
    if (!WIFSTOPPED(status)) continue;
    // PTRACE_O_TRACESYSGOOD adds 0x80 to system call stops: SIGTRAP is 5, so they read 133 and
    // differ from a plain trap.
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(status);  // its own signal goes on to it
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid_, sizeof info, &info) <= 0) return false;
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
      // The stop at a call's exit does not carry its number, so it is remembered from the entry.
      entered = static_cast<long>(info.entry.nr);
      continue;
    }
    if (info.op != PTRACE_SYSCALL_INFO_EXIT || entered != number || !ready()) continue;
    there();
    return ::ptrace(PTRACE_DETACH, pid_, nullptr, 0) == 0;
  }
}

// A signal becomes 128 plus its number, as in a shell: SIGKILL gives 137. killed_ tells that apart
// from a program that itself exits with 137.
void ChildProcess::record(int status) {
  killed_ = WIFSIGNALED(status);
  if (WIFEXITED(status))
    status_ = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    status_ = 128 + WTERMSIG(status);
  else
    status_ = -1;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) stop();
}

bool ChildProcess::running() {
  // Once reaped, the pid may belong to another process, so it is not asked about again.
  if (status_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    record(status);
    return false;
  }
  return true;
}

std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

// Throws when the limit passes and leaves the process running.
int ChildProcess::wait(std::chrono::milliseconds limit) {
  if (const auto status = wait_for(limit)) return *status;
  throw std::runtime_error(name_ + " (process " + std::to_string(pid_) + ") did not end within " +
                           std::to_string(limit.count() / 1000) + " s");
}

int ChildProcess::stop(std::chrono::milliseconds grace) {
  if (!running()) return *status_;
  ::kill(pid_, SIGTERM);
  if (const auto status = wait_for(grace)) return *status;
  ::kill(pid_, SIGKILL);
  int status = 0;
  // No time limit, since SIGKILL cannot be ignored; only an interrupted wait is repeated.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  record(status);
  return *status_;
}

// A pidfd stands for the process itself, so a later process with the same number is not mistaken
// for it.
EndedFlag::EndedFlag(pid_t pid)
    : process_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))),
      stop_(::eventfd(0, EFD_CLOEXEC)) {
  // No such process any more: it has ended and been reaped.
  if (process_ < 0 || stop_ < 0) {
    ended_ = true;
    return;
  }
  watcher_ = std::thread([this] {
    pollfd fds[2] = {{process_, POLLIN, 0}, {stop_, POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
    // A wake-up through `stop_` alone leaves the flag as it was.
    if (fds[0].revents != 0) ended_ = true;
  });
}

EndedFlag::~EndedFlag() {
  if (watcher_.joinable()) {
    // An eventfd takes writes of eight bytes. The write wakes the poll, and the join comes before
    // the closes so that the thread never polls a closed descriptor.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(stop_, &one, sizeof one);
    watcher_.join();
  }
  if (process_ >= 0) ::close(process_);
  if (stop_ >= 0) ::close(stop_);
}

}  // namespace gui
