/*
 * Asks Linux's /proc for the running binary and derives a sibling folder from its path.
 */
#include "platform/executable.hpp"

#include <system_error>

namespace platform {

std::optional<std::filesystem::path> executable_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p;
}

std::optional<std::filesystem::path> resource_dir() {
  auto exe = executable_path();
  if (!exe) return std::nullopt;
  // /opt/app/launcher gives /opt/app/resources; whether that folder exists is not checked here.
  return exe->parent_path() / "resources";
}

}  // namespace platform
