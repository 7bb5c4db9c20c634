#include "fakes/machine_game_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace fakes {

MachineGameLock::MachineGameLock(std::chrono::seconds limit) {
  // A fixed path, not the process's TMPDIR: every run of the machine must meet at one file (the
  // CTest entry of the launch tool takes it with flock(1) too).
  const std::string file = "/tmp/quarnel-test-game.lock";
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0)
    throw std::runtime_error("open the machine's game lock " + file + ": " + std::strerror(errno));
  // Opened by another user's run first, the file keeps its mode; everybody may lock it.
  ::fchmod(fd_, 0666);
  const auto until = std::chrono::steady_clock::now() + limit;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) {
      ::close(fd_);
      throw std::runtime_error("take the machine's game lock " + file +
                               ": another test's game still runs");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

MachineGameLock::~MachineGameLock() { ::close(fd_); }

}  // namespace fakes
