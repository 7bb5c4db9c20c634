#include "infra/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "infra/temp_file.hpp"

namespace infra::file_lock {
namespace {

enum class Wait { yes, no };

std::expected<std::optional<UniqueFd>, std::string> take(const std::filesystem::path& file,
                                                         Kind kind, Wait wait) {
  // Read-only is enough for a lock; close-on-exec keeps a started program from holding it on.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd) return std::unexpected(system_text(errno));
  const int operation =
      (kind == Kind::shared ? LOCK_SH : LOCK_EX) | (wait == Wait::no ? LOCK_NB : 0);
  while (::flock(fd.get(), operation) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return std::nullopt;
    return std::unexpected(system_text(errno));
  }
  return std::optional<UniqueFd>(std::move(fd));
}

}  // namespace

std::expected<UniqueFd, std::string> lock(const std::filesystem::path& file, Kind kind) {
  auto taken = take(file, kind, Wait::yes);
  if (!taken) return std::unexpected(taken.error());
  return std::move(**taken);
}

std::expected<std::optional<UniqueFd>, std::string> try_lock(const std::filesystem::path& file,
                                                             Kind kind) {
  return take(file, kind, Wait::no);
}

}  // namespace infra::file_lock
