#pragma once
// The game root named by the stored settings, and the standard folders under it. Nothing is
// cached: every call reads the settings afresh, so a saved change applies at once.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "infra/unique_fd.hpp"

namespace services::game::settings {

std::expected<std::filesystem::path, std::string> game_root_dir();
std::expected<std::filesystem::path, std::string> versions_dir();
std::expected<std::filesystem::path, std::string> libraries_dir();
std::expected<std::filesystem::path, std::string> instances_root_dir();

// The folder of an instance id under the current root (see app::paths::instance_dir).
std::expected<std::filesystem::path, std::string> instance_dir(std::string_view id);
// The same when that folder exists, else app::paths::INSTANCE_NOT_FOUND: writers use it so an
// unknown id creates nothing.
std::expected<std::filesystem::path, std::string> existing_instance_dir(std::string_view id);

// The writers' turn at one instance under the current root (app::instance_lock), waited for
// or tried once. An id that is no plain name names no instance: it holds nothing.
std::expected<infra::UniqueFd, std::string> hold_instance(std::string_view id);
std::expected<std::optional<infra::UniqueFd>, std::string> try_hold_instance(std::string_view id);

// Creates the current root and carries the legacy and default-root folders into it.
std::expected<void, std::string> ensure_game_data_layout();

}  // namespace services::game::settings
