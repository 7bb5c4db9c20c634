/*
 * Starts the helper program with one pipe as its standard input and another as its standard
 * output. The answer line is read on first demand and kept in `answer_`; while that is empty, the
 * child counts as still waiting for its lock. The end of the input pipe tells the child to let go,
 * so `let_go` closes it before waiting for the child's end.
 */
#include "fakes/other_process_lock.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

extern char** environ;

namespace fakes {
namespace {

constexpr auto ANSWER_BOUND = std::chrono::seconds(60);

std::filesystem::path helper() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quarnel-lock-holder";
}

}  // namespace

OtherProcessLock::OtherProcessLock(const std::filesystem::path& file, Kind kind, Wait wait) {
  int in[2];
  int out[2];
  // Close-on-exec keeps in[1] out of the child: holding the write end of its own input, it would
  // never see that input end. The copies made at 0 and 1 survive the exec.
  if (::pipe2(in, O_CLOEXEC) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const std::string program = helper().string();
  std::vector<std::string> args{program, kind == Kind::shared ? "shared" : "exclusive",
                                wait == Wait::yes ? "wait" : "try", file.string()};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
    pid_ = -1;
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  to_child_ = in[1];
  from_child_ = out[0];
  if (pid_ < 0) answer_ = "not started";
}

const std::string& OtherProcessLock::answer() {
  if (!answer_.empty()) return answer_;
  const auto deadline = std::chrono::steady_clock::now() + ANSWER_BOUND;
  std::string line;
  while (line.find('\n') == std::string::npos) {
    // The time left is worked out anew each round, so an answer that comes in pieces cannot
    // stretch the bound.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{from_child_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    const ssize_t n = ::read(from_child_, buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  if (const auto end = line.find('\n'); end != std::string::npos) line.resize(end);
  answer_ = line.empty() ? "no answer" : line;
  return answer_;
}

void OtherProcessLock::let_go() {
  if (to_child_ >= 0) ::close(to_child_);
  to_child_ = -1;
  if (pid_ > 0) {
    // One still waiting for its lock has nothing to let go: it is stopped.
    if (answer_.empty()) ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // With the members back at -1, the destructor's call after an explicit `let_go` does nothing.
  pid_ = -1;
  if (from_child_ >= 0) ::close(from_child_);
  from_child_ = -1;
}

OtherProcessLock::~OtherProcessLock() { let_go(); }

}  // namespace fakes
