#pragma once
// Old games read their assets by name, not by hash: their asset index asks for copies of the
// objects laid out under assets/virtual/<index id>/ or under the game folder's "resources".
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "services/game/version_types/asset_index.hpp"

namespace services::game::install {

// assets/virtual/<index id> of the assets folder.
std::filesystem::path virtual_assets_dir(const std::filesystem::path& assets_dir,
                                         std::string_view index_id);

// The folder the game reads its assets from by name: the game folder's "resources" for an index
// mapped to resources, else the virtual folder for a virtual index; none for an index read by
// hash.
std::optional<std::filesystem::path> named_assets_dir(const version_types::AssetIndexJson& index,
                                                      std::string_view index_id,
                                                      const std::filesystem::path& assets_dir,
                                                      const std::filesystem::path& game_dir);

// Copies every object of the index from `objects_dir` to `into`/<name>, unless a copy of the
// object's size and SHA-1 is already there. An object that is not downloaded is left out; a name
// that would lead outside `into` ends it with a message.
std::expected<void, std::string> lay_out_named_assets(const version_types::AssetIndexJson& index,
                                                      const std::filesystem::path& objects_dir,
                                                      const std::filesystem::path& into);

}  // namespace services::game::install
