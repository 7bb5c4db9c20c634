#include "fakes/stalled_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace fakes {
namespace {

std::runtime_error failure(const std::string& step) {
  return std::runtime_error(step + ": " + std::strerror(errno));
}

}  // namespace

StalledFile::StalledFile(std::filesystem::path path) : path_(std::move(path)) {
  // A write lease needs the file open for writing, and by nobody else.
  holder_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
  if (holder_ < 0) throw failure("open " + path_.string());
  // The holder is told of an opener by a signal: one whose default is to be ignored.
  if (::fcntl(holder_, F_SETSIG, SIGURG) != 0 || ::fcntl(holder_, F_SETLEASE, F_WRLCK) != 0) {
    const auto error = failure("lease of " + path_.string());
    ::close(holder_);
    throw error;
  }
}

StalledFile::~StalledFile() { release(); }

bool StalledFile::wait_for_reader(std::chrono::milliseconds limit) {
  // An opener makes the system ask the holder to give the lease up or down.
  const auto until = std::chrono::steady_clock::now() + limit;
  while (::fcntl(holder_, F_GETLEASE) == F_WRLCK) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void StalledFile::release() {
  if (holder_ < 0) return;
  ::fcntl(holder_, F_SETLEASE, F_UNLCK);
  ::close(holder_);
  holder_ = -1;
}

}  // namespace fakes
