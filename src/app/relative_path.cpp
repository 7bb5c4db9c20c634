/*
 * Joins a path to its base only after testing the text, because operator/ drops the base when its
 * right side is absolute.
 */
#include "app/relative_path.hpp"

#include "infra/inside_path.hpp"

namespace app::paths {

std::expected<std::filesystem::path, std::string> join_inside(const std::filesystem::path& base,
                                                              std::string_view relative) {
  if (!infra::relative_path_stays_inside(relative))
    return std::unexpected("Недопустимый путь: \"" + std::string(relative) + "\"");
  return base / std::filesystem::path(std::string(relative));
}

}  // namespace app::paths
