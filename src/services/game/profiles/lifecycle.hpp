#pragma once
// Creating, renaming, re-versioning and deleting instances. Nothing is rolled back but a new
// instance that could not be filled: a failure returns its message and what was already done
// stays.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "infra/file_lock.hpp"
#include "models/profile.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::profiles {

struct NewInstance {
  std::string name;
  std::string game_version;
  std::string loader;
  std::optional<std::string> loader_version;
  std::optional<std::string> icon_source_path;
  std::optional<models::profile::InstanceSettings> initial_settings;
};

// A new folder named after the display name, with a random 12-character id.
std::expected<models::profile::InstanceProfileSummary, std::string> create_profile_impl(
    const NewInstance& request);

// A new instance and its writer's hold, taken before its folder is made: no other writer comes
// between its creation and its filling by the caller, who lets the hold go before it removes an
// instance that it could not fill. A move of the game root is waited for under `watch`.
struct CreatedInstance {
  models::profile::InstanceProfileSummary summary;
  settings::InstanceHold hold;
};
std::expected<CreatedInstance, std::string> create_held_profile(
    const NewInstance& request, const infra::file_lock::WaitWatch& watch);

// Fills an instance that create_held_profile made, under the hold it took: `fill` is given the
// folder and answers the summary. A fill that fails lets the hold go and removes the instance
// again, since a half-filled instance is worse than none; its failure is answered.
using FillInstance =
    std::function<std::expected<models::profile::InstanceProfileSummary, std::string>(
        const std::filesystem::path& folder)>;
std::expected<models::profile::InstanceProfileSummary, std::string> fill_or_remove(
    CreatedInstance created, const FillInstance& fill);

// Stores the new name and moves the folder to the name's folder when that is free.
std::expected<void, std::string> rename_profile(std::string_view id, std::string_view name);

// Moves the instance to another game or loader version (the loader kind stays).
std::expected<models::profile::InstanceProfileSummary, std::string> change_profile_version(
    std::string_view id, std::string_view game_version,
    std::optional<std::string_view> loader_version);

// Removes the instance folder; a selection of it is cleared first.
std::expected<void, std::string> delete_profile(std::string_view id);

}  // namespace services::game::profiles
