#pragma once
// Removing installed game files and Forge-family loader installations from the game root.
// Missing files and folders are never an error.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace services::game::version_remove {

// Removes the path and everything below it; a link is removed itself, not followed.
std::expected<void, std::string> remove_dir_if_exists(const std::filesystem::path& path);

// versions/<game id>, then the client jar <game id>.jar in the game root.
std::expected<void, std::string> remove_game_version_files(std::string_view game_id);

// versions/<loader id>, then forge_installers/<loader id> in the game root.
std::expected<void, std::string> remove_forge_loader(std::string_view loader_id);

// Whether versions/<loader id>/<loader id>.json is a file.
std::expected<bool, std::string> forge_loader_dir_exists(std::string_view loader_id);

}  // namespace services::game::version_remove
