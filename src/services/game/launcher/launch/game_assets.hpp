#pragma once
// Before a launch of an old game that reads its assets by name: missing objects are fetched,
// the copies laid out by name are checked and repaired, and the folder they lie in becomes
// "${game_assets}".
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "services/game/version_types/version_detail.hpp"

namespace services::game::launcher::launch {

// The folder "${game_assets}" names: the game folder's "resources" or assets/virtual/<index id>
// when the stored index asks for it, else the assets folder itself (also when the index is not
// stored or does not read: the game then runs as it always did).
std::expected<std::filesystem::path, std::string> prepare_game_assets_for_launch(
    app::EventSink& events, const version_types::VersionDetail& detail,
    const std::filesystem::path& assets_dir, const std::filesystem::path& game_dir,
    std::string_view version_id);

}  // namespace services::game::launcher::launch
