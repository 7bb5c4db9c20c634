#include "infra/file_lock.hpp"

#include <cerrno>

#include "infra/temp_file.hpp"

namespace infra::file_lock {
namespace {

namespace platform_lock = platform::file_lock;

std::expected<std::optional<UniqueFd>, std::string> take(const std::filesystem::path& file,
                                                         Kind kind, platform_lock::Wait wait) {
  UniqueFd fd(platform_lock::take(file, kind, wait, 0644));
  if (fd) return std::optional<UniqueFd>(std::move(fd));
  if (errno == EWOULDBLOCK) return std::nullopt;
  return std::unexpected(system_text(errno));
}

}  // namespace

std::expected<UniqueFd, std::string> lock(const std::filesystem::path& file, Kind kind) {
  auto taken = take(file, kind, platform_lock::Wait::yes);
  if (!taken) return std::unexpected(taken.error());
  return std::move(**taken);
}

std::expected<std::optional<UniqueFd>, std::string> try_lock(const std::filesystem::path& file,
                                                             Kind kind) {
  return take(file, kind, platform_lock::Wait::no);
}

}  // namespace infra::file_lock
