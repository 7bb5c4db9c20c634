#pragma once
// The game root named by the stored settings, and the standard folders under it. Nothing is
// cached: every call reads the settings afresh, so a saved change applies at once.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "infra/file_lock.hpp"
#include "infra/unique_fd.hpp"

namespace services::game::settings {

std::expected<std::filesystem::path, std::string> game_root_dir();
std::expected<std::filesystem::path, std::string> versions_dir();
std::expected<std::filesystem::path, std::string> libraries_dir();
std::expected<std::filesystem::path, std::string> instances_root_dir();

// The folder of an instance id under the current root (see app::paths::instance_dir).
std::expected<std::filesystem::path, std::string> instance_dir(std::string_view id);
// The same for a command that changes or removes the instance: refused where two folders claim
// the id (app::paths::instance_dir_to_change).
std::expected<std::filesystem::path, std::string> instance_dir_to_change(std::string_view id);
// The folder of instance_dir when it exists, else app::paths::INSTANCE_NOT_FOUND: writers use it so
// an unknown id creates nothing.
std::expected<std::filesystem::path, std::string> existing_instance_dir(std::string_view id);

// A turn at one instance under the current root (app::instance_lock), with the game root held
// in place for as long as it lasts; the root is read once it is held. An id that is no plain
// name names no instance: its hold holds nothing.
struct InstanceHold {
  infra::UniqueFd game_root;
  infra::UniqueFd instance;
};

// A writer's turn, waited for under `watch` (a job that says that it waits and can be stopped).
std::expected<InstanceHold, std::string> hold_instance(std::string_view id,
                                                       const infra::file_lock::WaitWatch& watch);
// A quick write's turn (a rename, a setting): another quick write is waited out, a longer job's
// hold fails it with a message (infra::file_lock::brief_wait).
std::expected<InstanceHold, std::string> hold_instance(std::string_view id);
// A reader of the whole instance (a backup, an export, a copy's source): writers wait for it, or
// are refused, until it lets go; other readers go alongside.
std::expected<InstanceHold, std::string> hold_instance_for_reading(
    std::string_view id, const infra::file_lock::WaitWatch& watch);
// A writer's turn tried once: none while another holds the instance or the root moves.
std::expected<std::optional<InstanceHold>, std::string> try_hold_instance(std::string_view id);

// Creates the current root and carries the legacy folders of the data folder into it.
std::expected<void, std::string> ensure_game_data_layout();

// A game-root move that a killed process left half done, finished or put back by what the
// settings name (app::game_root_move); left for a later start while another process holds the
// game root.
std::expected<void, std::string> recover_interrupted_game_root_move();

}  // namespace services::game::settings
