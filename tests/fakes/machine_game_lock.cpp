#include "fakes/machine_game_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace fakes {

MachineGameLock::MachineGameLock(std::chrono::seconds limit, const std::filesystem::path& file) {
  // A fixed path, not the process's TMPDIR: every run of the machine must meet at one file. In a
  // folder everybody writes to, what lies there may be another user's: a link is not followed, a
  // pipe does not block the open, and the file is only ever locked, so it is opened for reading
  // and its mode is left as it is.
  const std::string name = file.string();
  fd_ = ::open(name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
               0644);
  if (fd_ < 0)
    throw std::runtime_error("open the machine's game lock " + name + ": " +
                             (errno == ELOOP ? "it is a symbolic link" : std::strerror(errno)));
  struct stat st {};
  const char* refused = nullptr;
  if (::fstat(fd_, &st) != 0)
    refused = std::strerror(errno);
  else if (!S_ISREG(st.st_mode))
    refused = "it is not a regular file";
  else if (st.st_uid != ::geteuid())
    refused = "it belongs to another user";
  if (refused) {
    ::close(fd_);
    throw std::runtime_error("open the machine's game lock " + name + ": " + refused);
  }
  const auto until = std::chrono::steady_clock::now() + limit;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) {
      ::close(fd_);
      throw std::runtime_error("take the machine's game lock " + name +
                               ": another test's game still runs");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

MachineGameLock::~MachineGameLock() { ::close(fd_); }

}  // namespace fakes
