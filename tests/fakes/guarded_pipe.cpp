#include "fakes/guarded_pipe.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace fakes {
namespace {

constexpr std::chrono::seconds LET_GO_AFTER{60};

std::runtime_error failure(const std::string& step) {
  return std::runtime_error(step + ": " + std::strerror(errno));
}

}  // namespace

GuardedPipe::GuardedPipe(std::filesystem::path path, const std::string& held)
    : path_(std::move(path)) {
  if (::mkfifo(path_.c_str(), 0600) != 0) throw failure("mkfifo " + path_.string());
  if (!held.empty()) {
    // Both ends in one descriptor: the open does not wait, and the pipe keeps a writer.
    feeder_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (feeder_ < 0 || ::write(feeder_, held.data(), held.size()) < 0)
      throw failure("feed " + path_.string());
  }
  guard_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    // Past the bound, every reader that comes is let go too.
    for (auto wait = std::chrono::milliseconds(LET_GO_AFTER);
         !done_.wait_for(lock, wait, [this] { return finished_; });
         wait = std::chrono::milliseconds(100)) {
      const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
      if (feeder_ >= 0) ::close(std::exchange(feeder_, -1));
    }
  });
}

GuardedPipe::~GuardedPipe() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  done_.notify_all();
  guard_.join();
  if (feeder_ >= 0) ::close(feeder_);
}

}  // namespace fakes
