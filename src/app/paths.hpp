#pragma once
// The launcher data folder, the game root and the standard folders under them. Nothing is
// cached: every game-root path reads the settings afresh, so a saved change applies at once.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/path_component.hpp"

namespace app::paths {

// The user's application-data folder / "Quarnel". Builds the path only.
std::expected<std::filesystem::path, std::string> launcher_data_dir();

std::expected<std::filesystem::path, std::string> game_root_dir();
std::expected<std::filesystem::path, std::string> versions_dir();
std::expected<std::filesystem::path, std::string> libraries_dir();
std::expected<std::filesystem::path, std::string> instances_root_dir();

// instances/{id} when that is a folder, else the first instance folder whose config (or its
// backup) carries the id, else instances/{id}, which then does not exist.
std::expected<std::filesystem::path, std::string> instance_dir(std::string_view id);

inline constexpr std::string_view INSTANCE_NOT_FOUND = "Папка сборки не найдена";
// The instance_dir of the id when that folder exists, else INSTANCE_NOT_FOUND: writers use it so
// an unknown id creates nothing.
std::expected<std::filesystem::path, std::string> existing_instance_dir(std::string_view id);

// launcher data folder / "build_preset_icons" / "{id}.png"; the folder is not created.
std::expected<std::filesystem::path, std::string> build_preset_icon_path(std::string_view id);

// Creates the game root and carries the legacy folders (and the default root, while a custom
// root is set) into it.
std::expected<void, std::string> ensure_game_data_layout();

}  // namespace app::paths
