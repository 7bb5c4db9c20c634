#pragma once
// The game id and loader id of a catalogue entry. Both become single names under the game
// root, so anything that is not one plain path component is refused here.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace services::game::version_remove {

struct EntryIds {
  std::string game_id;
  std::optional<std::string> loader_id;  // Forge and NeoForge only

  bool operator==(const EntryIds&) const = default;
};

// "forge" and "neoforge" items split into their game version and the rebuilt loader id; any
// other loader's item is the game id itself.
std::expected<EntryIds, std::string> resolve_game_and_loader_ids(std::string_view loader,
                                                                 std::string_view item_id);

}  // namespace services::game::version_remove
