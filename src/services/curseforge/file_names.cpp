/*
 * Cuts a name after its last slash of either kind, so "a/b\c.jar" gives "c.jar" and "mods/" gives
 * none.
 */
#include "services/curseforge/file_names.hpp"

namespace services::curseforge {

std::optional<std::string> last_name_component(std::string_view name) {
  const std::size_t cut = name.find_last_of("/\\");
  const std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  return std::string(last);
}

}  // namespace services::curseforge
