#pragma once
// launcher_profiles.json in the game root. Forge installers refuse to run without it, and they
// take the profile whose gameDir is the game root. Keys this file does not know are kept.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace services::game::runtime::downloads {

inline constexpr std::string_view LAUNCHER_PROFILES_FILE = "launcher_profiles.json";
inline constexpr std::string_view FORGE_PROFILE_PREFIX = "quarnelapp-forge-";

// Creates the file or points it at the profile of `game_root`, whose lastVersionId becomes
// `base_version_id`. The file is replaced atomically and its previous contents stay in
// "launcher_profiles.json.bak", so a file that was not JSON is not lost when it is rewritten.
std::expected<void, std::string> ensure_launcher_profiles_json(
    const std::filesystem::path& game_root, std::string_view base_version_id);

}  // namespace services::game::runtime::downloads
