#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform::file_lock {

int open_for_lock(const std::filesystem::path& file, Missing missing, mode_t mode) {
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  const int create = missing == Missing::create ? O_CREAT : 0;
  const int fd = ::open(file.c_str(), O_RDWR | create | flags, mode);
  if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS)) return fd;
  // Read-only still takes a shared lock anywhere and an exclusive one on a local disk.
  const int refused = errno;
  const int read_only = ::open(file.c_str(), O_RDONLY | flags);
  if (read_only < 0) errno = refused;
  return read_only;
}

int lock_descriptor(int fd, Kind kind, Wait wait) {
  const int operation =
      (kind == Kind::shared ? LOCK_SH : LOCK_EX) | (wait == Wait::no ? LOCK_NB : 0);
  while (::flock(fd, operation) != 0)
    if (errno != EINTR) return -1;
  return 0;
}

int take(const std::filesystem::path& file, Kind kind, Wait wait, mode_t mode) {
  const int fd = open_for_lock(file, Missing::create, mode);
  if (fd < 0) return -1;
  if (lock_descriptor(fd, kind, wait) == 0) return fd;
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

std::string failure_message(std::string_view what, const std::filesystem::path& file,
                            std::string_view reason) {
  return "Не удалось заблокировать " + std::string(what) + " (" + file.string() +
         "): " + std::string(reason);
}

}  // namespace platform::file_lock
