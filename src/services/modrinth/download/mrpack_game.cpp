/*
 * Turns a pack's dependency map into the game version and loader an instance is created with,
 * starting from defaults that the map's entries replace.
 */
#include "infra/text.hpp"
#include "services/modrinth/download/mrpack_index.hpp"

namespace services::modrinth::download {

GameAndLoader mrpack_game_version_and_loader(
    const std::map<std::string, std::string>& dependencies) {
  GameAndLoader result{.game_version = "1.20.1", .loader = "vanilla", .loader_version = {}};
  if (const auto game = dependencies.find("minecraft"); game != dependencies.end())
    result.game_version = game->second;
  static constexpr std::pair<std::string_view, std::string_view> loaders[] = {
      {"fabric-loader", "fabric"},
      {"quilt-loader", "quilt"},
      {"neoforge", "neoforge"},
      {"neo-forge", "neoforge"},
      {"forge", "forge"}};
  // The array's order decides, not the map's sorted one: a pack naming both "forge" and
  // "fabric-loader" becomes fabric.
  for (const auto& [key, loader] : loaders) {
    const auto found = dependencies.find(std::string(key));
    if (found == dependencies.end()) continue;
    result.loader = loader;
    const std::string_view version = infra::text::trim(found->second);
    // A blank version still selects the loader and only leaves its version unset.
    if (!version.empty()) result.loader_version = std::string(version);
    break;
  }
  return result;
}

}  // namespace services::modrinth::download
