#pragma once
// Copies game content kept one or two levels down in an instance (a nested .minecraft or
// minecraft folder, or a folder named after the game version) up to the instance folder, so
// the game sees it. Never overwrites and never deletes.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace services::game::profiles {

std::expected<void, std::string> consolidate_profile_game_content(
    const std::filesystem::path& instance_folder, std::string_view game_version);

}  // namespace services::game::profiles
