#include "infra/owned_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "infra/temp_file.hpp"
#include "platform/file_lock.hpp"

namespace infra {

namespace platform_lock = platform::file_lock;

namespace {

// A hold of the exclusive lock on the open file `fd`; the errno of a failed call. A sweep that
// holds the lock for a moment (it found the file just made) is waited for.
std::expected<UniqueFd, int> locked_copy(int fd) {
  UniqueFd own(
      platform_lock::take_copy(fd, platform_lock::Kind::exclusive, platform_lock::Wait::yes),
      platform_lock::release);
  if (!own) return std::unexpected(errno);
  return own;
}

bool same_file(const struct ::stat& a, const struct ::stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the plain files of the folder whose name `wanted` takes and nobody holds.
template <typename Wanted>
void remove_unlocked_files_in(const std::filesystem::path& folder, const Wanted& wanted) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return;
  for (std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (!wanted(it->path().filename().native())) continue;
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    remove_unless_held(it->path());
  }
}

}  // namespace

std::expected<UniqueFd, std::string> lock_open_file(int fd) {
  auto lock = locked_copy(fd);
  if (!lock) return std::unexpected(system_text(lock.error()));
  return std::move(*lock);
}

OwnedFile::OwnedFile(OwnedFile&& other) noexcept
    : path_(std::move(other.path_)), lock_(std::move(other.lock_)) {
  other.path_.clear();
}

OwnedFile::~OwnedFile() {
  // Removed while still locked, so no sweep can take it for abandoned in between.
  if (!path_.empty()) remove_quietly(path_);
}

bool remove_unless_held(const std::filesystem::path& path) {
  // Held by an owner when the lock cannot be had at once; one that cannot be tried stays too.
  const UniqueFd file(platform_lock::take(path, platform_lock::Kind::exclusive,
                                          platform_lock::Wait::no, 0, platform_lock::Missing::fail),
                      platform_lock::release);
  if (!file) return false;
  struct ::stat locked {};
  struct ::stat named {};
  if (::fstat(file.get(), &locked) != 0 || ::lstat(path.c_str(), &named) != 0 ||
      !same_file(locked, named))
    return false;
  remove_quietly(path);
  return true;
}

void remove_unowned_files_in(const std::filesystem::path& folder) {
  remove_unlocked_files_in(folder, [](std::string_view) { return true; });
}

std::expected<HeldFile, int> create_held(const std::function<std::filesystem::path()>& name,
                                         mode_t mode) {
  // A sweep needs the moment between the file's making and its lock; it cannot have it twice
  // in a row but by a rare chance, and never for ever.
  constexpr int TRIES = 8;
  for (int attempt = 0; attempt < TRIES; ++attempt) {
    const std::filesystem::path path = name();
    const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (made < 0) return std::unexpected(errno);
    // A sweep that holds the lock for a moment (it found the file just made) is waited for.
    HeldFile held{path, UniqueFd(platform_lock::take_over(made, platform_lock::Kind::exclusive,
                                                          platform_lock::Wait::yes),
                                 platform_lock::release)};
    if (!held.file) {
      const int error = errno;
      ::close(made);
      ::unlink(path.c_str());
      return std::unexpected(error);
    }
    struct ::stat locked {};
    struct ::stat named {};
    if (::fstat(held.file.get(), &locked) != 0) {
      const int error = errno;
      ::unlink(path.c_str());
      return std::unexpected(error);
    }
    if (::lstat(path.c_str(), &named) == 0) {
      if (same_file(locked, named)) return held;
    } else if (errno != ENOENT) {
      return std::unexpected(errno);
    }
  }
  return std::unexpected(EAGAIN);
}

void remove_abandoned_partial_files_in(const std::filesystem::path& folder) {
  remove_unlocked_files_in(folder, is_partial_file_name);
}

}  // namespace infra
