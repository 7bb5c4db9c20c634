/*
 * Keeps small files private to the user by controlling the modes of both the folder and the file.
 * A write goes through ensure_folder, then a temporary file, then a rename, so a reader of the
 * name sees the old contents or the new, not a half-written mix. Reading and replacing take no
 * lock themselves; callers that read, change and write back hold a HeldLock around the whole
 * sequence.
 */
#include "platform/private_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "infra/try.hpp"
#include "platform/file_lock.hpp"
#include "platform/file_read.hpp"

namespace platform::private_file {
namespace {

namespace fs = std::filesystem;

std::string system_text(int err) { return std::system_category().message(err); }

// Removes every permission bit beyond `allowed` when the path has any.
std::expected<void, std::string> tighten(const fs::path& path, mode_t allowed) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(system_text(errno));
  // Bits are only taken away: with 0600 allowed, 0644 has 0044 too many and becomes 0600, while
  // 0400 stays as it is.
  if ((st.st_mode & 07777 & ~allowed) == 0) return {};
  if (::chmod(path.c_str(), st.st_mode & allowed) != 0) return std::unexpected(system_text(errno));
  return {};
}

std::expected<void, std::string> write_synced(int fd, std::string_view contents) {
  // One write may take only part of the data, so the rest is offered again. A result of 0 is
  // reported as EIO, since retrying it could loop forever.
  while (!contents.empty()) {
    ssize_t n = ::write(fd, contents.data(), contents.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(system_text(n < 0 ? errno : EIO));
    contents.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::fsync(fd) != 0) return std::unexpected(system_text(errno));
  return {};
}

}  // namespace

std::expected<void, std::string> ensure_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message());
  return tighten(folder, S_IRWXU);
}

std::expected<void, std::string> replace(const fs::path& folder, std::string_view name,
                                         std::string_view contents) {
  if (auto made = ensure_folder(folder); !made) return made;
  static std::atomic<unsigned long> counter{0};
  const fs::path target = folder / name;
  // The process id and the counter keep writers in different processes and threads apart. The file
  // sits in the target's own folder because rename cannot cross file systems.
  const fs::path tmp = folder / ("." + std::string(name) + ".tmp-" + std::to_string(::getpid()) +
                                 "-" + std::to_string(counter.fetch_add(1)));
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return std::unexpected(system_text(errno));
  auto written = write_synced(fd, contents);
  // A close error counts only if the write succeeded, so the first failure is the one reported.
  if (::close(fd) != 0 && written) written = std::unexpected(system_text(errno));
  if (written && ::rename(tmp.c_str(), target.c_str()) != 0)
    written = std::unexpected(system_text(errno));
  if (!written) ::unlink(tmp.c_str());
  return written;
}

std::expected<std::optional<std::string>, std::string> read(const fs::path& folder,
                                                            std::string_view name,
                                                            std::uint64_t max_bytes) {
  const fs::path path = folder / name;
  auto text = file_read::read_up_to(path, max_bytes);
  if (!text) {
    const file_read::ReadError& error = text.error();
    // Only a missing file is an absent answer, and it returns before any mode is changed; other
    // failures stay errors.
    if (error.refusal == file_read::Refusal::system && error.code == ENOENT) return std::nullopt;
    return std::unexpected(file_read::message(error, path, max_bytes));
  }
  TRY(tighten(folder, S_IRWXU));
  TRY(tighten(path, S_IRUSR | S_IWUSR));
  return std::move(*text);
}

std::expected<HeldLock, std::string> HeldLock::take(const fs::path& folder, std::string_view name,
                                                    std::string_view what) {
  const fs::path file = folder / name;
  const int fd =
      file_lock::take(file, file_lock::Kind::exclusive, file_lock::Wait::yes, S_IRUSR | S_IWUSR);
  if (fd < 0) return std::unexpected(file_lock::failure_message(what, file, system_text(errno)));
  return HeldLock(fd);
}

HeldLock::~HeldLock() {
  // A moved-from lock holds -1, so the descriptor is released once, by its last owner.
  if (fd_ >= 0) file_lock::release(fd_);
}

}  // namespace platform::private_file
