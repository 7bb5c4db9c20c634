#include "infra/place_new.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "infra/disk_calls.hpp"
#include "infra/unique_fd.hpp"
#include "platform/file_lock.hpp"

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

// A plain rename, under a lock of the folder that every placing of this kind takes while it
// looks at the name and renames onto it: none replaces a file another placed there. Nothing
// holds the name before the file takes it, so a kill leaves the name free, or the file whole.
std::expected<void, std::error_code> rename_while_folder_held(disk_calls::Calls& disk,
                                                              const std::filesystem::path& from,
                                                              const std::filesystem::path& to) {
  const std::filesystem::path parent = to.parent_path();
  const UniqueFd folder(
      ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return system_error(errno);
  namespace lock = platform::file_lock;
  if (lock::lock_descriptor(folder.get(), lock::Kind::exclusive, lock::Wait::yes) != 0)
    return system_error(errno);
  struct stat present {};
  if (disk.lstat(to.c_str(), &present) == 0) return system_error(EEXIST);
  if (errno != ENOENT) return system_error(errno);
  if (disk.rename(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str()) != 0) return system_error(errno);
  return {};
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

  return rename_while_folder_held(disk, from, to);
}

}  // namespace infra
