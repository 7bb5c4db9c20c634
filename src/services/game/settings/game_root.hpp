#pragma once
// The game root named by the stored settings, and the standard folders under it. Nothing is
// cached: every call reads the settings afresh, so a saved change applies at once.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace services::game::settings {

std::expected<std::filesystem::path, std::string> game_root_dir();
std::expected<std::filesystem::path, std::string> versions_dir();
std::expected<std::filesystem::path, std::string> libraries_dir();
std::expected<std::filesystem::path, std::string> instances_root_dir();

// The folder of an instance id under the current root (see app::paths::instance_dir).
std::expected<std::filesystem::path, std::string> instance_dir(std::string_view id);

// Creates the current root and carries the legacy and default-root folders into it.
std::expected<void, std::string> ensure_game_data_layout();

}  // namespace services::game::settings
