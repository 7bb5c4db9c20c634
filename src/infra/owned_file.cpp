#include "infra/owned_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "infra/temp_file.hpp"

namespace infra {

std::expected<UniqueFd, std::string> lock_open_file(int fd) {
  UniqueFd own(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!own) return std::unexpected(system_text(errno));
  // A sweep that holds the lock for a moment (it found the file just made) is waited for.
  while (::flock(own.get(), LOCK_EX) != 0)
    if (errno != EINTR) return std::unexpected(system_text(errno));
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
    UniqueFd file(::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!file) continue;
    // Held by an owner when the lock cannot be had at once.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) remove_quietly(it->path());
  }
}

}  // namespace infra
