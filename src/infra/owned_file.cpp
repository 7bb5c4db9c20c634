#include "infra/owned_file.hpp"

#include <fcntl.h>

#include <cerrno>

#include "infra/temp_file.hpp"
#include "platform/file_lock.hpp"

namespace infra {

namespace platform_lock = platform::file_lock;

std::expected<UniqueFd, std::string> lock_open_file(int fd) {
  UniqueFd own(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!own) return std::unexpected(system_text(errno));
  // A sweep that holds the lock for a moment (it found the file just made) is waited for.
  if (platform_lock::lock_descriptor(own.get(), platform_lock::Kind::exclusive,
                                     platform_lock::Wait::yes) != 0)
    return std::unexpected(system_text(errno));
  return own;
}

OwnedFile::OwnedFile(OwnedFile&& other) noexcept
    : path_(std::move(other.path_)), lock_(std::move(other.lock_)) {
  other.path_.clear();
}

OwnedFile::~OwnedFile() {
  // Removed while still locked, so no sweep can take it for abandoned in between.
  if (!path_.empty()) remove_quietly(path_);
}

void remove_unowned_files_in(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return;
  for (std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    UniqueFd file(platform_lock::open_for_lock(it->path(), platform_lock::Missing::fail, 0));
    if (!file) continue;
    // Held by an owner when the lock cannot be had at once; one that cannot be tried stays too.
    if (platform_lock::lock_descriptor(file.get(), platform_lock::Kind::exclusive,
                                       platform_lock::Wait::no) == 0)
      remove_quietly(it->path());
  }
}

}  // namespace infra
