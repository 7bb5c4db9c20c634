#include "services/modrinth/download/mrpack_index.hpp"

namespace services::modrinth::download {

GameAndLoader mrpack_game_version_and_loader(
    const std::map<std::string, std::string>& dependencies) {
  GameAndLoader result{.game_version = "1.20.1", .loader = "vanilla"};
  if (const auto game = dependencies.find("minecraft"); game != dependencies.end())
    result.game_version = game->second;
  static constexpr std::pair<std::string_view, std::string_view> loaders[] = {
      {"fabric-loader", "fabric"},
      {"quilt-loader", "quilt"},
      {"neoforge", "neoforge"},
      {"neo-forge", "neoforge"},
      {"forge", "forge"}};
  for (const auto& [key, loader] : loaders) {
    if (dependencies.contains(std::string(key))) {
      result.loader = loader;
      break;
    }
  }
  return result;
}

}  // namespace services::modrinth::download
