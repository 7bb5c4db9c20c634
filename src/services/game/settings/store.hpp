#pragma once
// settings.json and its companion game_directory.json in the launcher data folder. Nothing is
// cached: every read goes to the disk, so a saved change applies at the next call everywhere.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"
#include "models/settings.hpp"

namespace services::game::settings {

using models::settings::Settings;

// game_directory.json: repeats the chosen game root so that a lost settings.json does not make
// the launcher forget where the user's game data lives.
struct GameDirectorySidecar {
  std::optional<std::string> game_directory;

  static constexpr std::string_view json_name = "GameDirectorySidecar";
  static constexpr auto json_fields() {
    return std::tuple{json::field("game_directory", &GameDirectorySidecar::game_directory)};
  }
};

// The stored settings (backup fallback, defaults for anything missing or broken), with the game
// directory recovered from the companion file when the configured root holds no instance.
// Never fails; never writes settings.json.
Settings load_settings_from_disk();

// Writes settings.json, then refreshes game_directory.json (its failure is ignored).
std::expected<void, std::string> save_settings_to_disk(const Settings& settings);

// True when the root of this setting has an instances folder with at least one instance folder.
bool instances_appear_present(const std::optional<std::string>& game_directory);

// The companion's trimmed, non-blank game directory, or none.
std::optional<std::string> load_game_directory_sidecar();
std::expected<void, std::string> save_game_directory_sidecar(
    const std::optional<std::string>& game_directory);

}  // namespace services::game::settings
