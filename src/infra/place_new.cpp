#include "infra/place_new.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "infra/disk_calls.hpp"

namespace infra {
namespace {

std::unexpected<std::error_code> system_error(int error) {
  return std::unexpected(std::error_code(error, std::system_category()));
}

// What a disk answers for a call it does not have.
bool not_there(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
         error == EPERM || error == EXDEV || error == EMLINK;
}

}  // namespace

std::expected<void, std::error_code> place_new(const std::filesystem::path& from,
                                               const std::filesystem::path& to) {
  auto& disk = disk_calls::current();
  if (disk.rename_noreplace(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str()) == 0) return {};
  if (errno == EEXIST) return system_error(EEXIST);
  if (!not_there(errno)) return system_error(errno);

  if (disk.link(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str()) == 0) {
    ::unlink(from.c_str());
    return {};
  }
  if (errno == EEXIST) return system_error(EEXIST);
  if (!not_there(errno)) return system_error(errno);

  // The name is this process's once its empty file is made there; renaming over that replaces
  // nothing of anyone else's.
  const int held = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (held < 0) return system_error(errno);
  ::close(held);
  if (disk.rename(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    return system_error(error);
  }
  return {};
}

}  // namespace infra
