/*
 * Refuses a name that would not stay one component, including one with a NUL byte, which would cut
 * the path short in system calls.
 */
#include "app/path_component.hpp"

namespace app::paths {

std::expected<void, std::string> validate_path_component(std::string_view name) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of("/\\") != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return std::unexpected("Некорректный идентификатор: \"" + std::string(name) + "\"");
  return {};
}

}  // namespace app::paths
