/*
 * Thin wrappers over renameat2 and fsync that turn errno into an error_code. The two sync
 * functions share one open, flush and close path and differ only in the flag that says which kind
 * of entry they accept.
 */
#include "platform/path_exchange.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::expected<void, std::error_code> exchange_paths(const std::filesystem::path& a,
                                                    const std::filesystem::path& b) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return {};
  return std::unexpected(std::error_code(errno, std::system_category()));
}

bool exchange_unsupported(const std::error_code& error) {
  // Kernels before 3.15 lack the call; file systems without the flag (NFS, FAT, some FUSE
  // ones) refuse it as an invalid argument.
  return error == std::errc::function_not_supported || error == std::errc::invalid_argument ||
         error == std::errc::not_supported;
}

namespace {

std::expected<void, std::error_code> sync_opened(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::system_category()));
  const int synced = ::fsync(fd);
  // Saved before close, which may overwrite errno and hide why the flush failed.
  const int error = errno;
  ::close(fd);
  if (synced != 0) return std::unexpected(std::error_code(error, std::system_category()));
  return {};
}

}  // namespace

std::expected<void, std::error_code> sync_folder(const std::filesystem::path& folder) {
  // O_DIRECTORY makes the open fail when the path names something other than a folder.
  return sync_opened(folder, O_DIRECTORY);
}

std::expected<void, std::error_code> sync_file(const std::filesystem::path& file) {
  // O_NOFOLLOW refuses a symbolic link as the last component, so a link's target is not flushed in
  // its place.
  return sync_opened(file, O_NOFOLLOW);
}

}  // namespace platform
