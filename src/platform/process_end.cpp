#include "platform/process_end.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace platform {

bool wait_for_process_end(pid_t pid, std::chrono::milliseconds limit) {
  if (pid <= 0) return true;
  // A pidfd becomes readable when the process ends, without polling its state.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    pollfd entry{fd, POLLIN, 0};
    int ready;
    do ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
    while (ready < 0 && errno == EINTR);
    ::close(fd);
    return ready > 0;
  }
  if (errno == ESRCH) return true;
  // Kernels without pidfd: ask for the process now and then until it is gone.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (::kill(pid, 0) == 0 || errno == EPERM) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace platform
