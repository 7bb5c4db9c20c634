/*
 * Turns a catalogue item into the names its files go by under the game root, checking each name
 * before a caller can build a path from it.
 */
#include "services/game/version_remove/entry_ids.hpp"

#include "app/path_component.hpp"
#include "infra/try.hpp"
#include "services/game/version_types/forge_ids.hpp"

namespace services::game::version_remove {

std::expected<EntryIds, std::string> resolve_game_and_loader_ids(std::string_view loader,
                                                                 std::string_view item_id) {
  EntryIds ids;
  if (loader == "forge" || loader == "neoforge") {
    const bool forge = loader == "forge";
    auto parts =
        forge ? version_types::parse_forge_id(item_id) : version_types::parse_neoforge_id(item_id);
    if (!parts)
      return std::unexpected((forge ? "Некорректный id Forge: " : "Некорректный id NeoForge: ") +
                             std::string(item_id));
    ids.game_id = parts->mc_version;
    // Item parts "1.20.1" and "47.2.0" give "1.20.1-forge-47.2.0" for Forge.
    ids.loader_id = parts->mc_version + (forge ? "-forge-" : "-neoforge-") + parts->build;
  } else {
    ids.game_id = std::string(item_id);
  }
  // Checked after the split, so text that parsed as an id still cannot reach outside its folder.
  TRY(app::paths::validate_path_component(ids.game_id));
  if (ids.loader_id) {
    TRY(app::paths::validate_path_component(*ids.loader_id));
  }
  return ids;
}

}  // namespace services::game::version_remove
