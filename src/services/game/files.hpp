#pragma once
// The game root as the web interface shows it.
#include <expected>
#include <string>

namespace services::game::files {

// The configured game root as text; the folder is not created.
std::expected<std::string, std::string> get_game_root_dir();

}  // namespace services::game::files
