#pragma once
// An instance's own overrides of the launcher settings, in settings.json beside its config.
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "models/profile.hpp"

namespace services::game::profiles {

// The record with the patch's keys merged in, each by its own rule (see the .cpp); fails
// naming the key when a number does not fit its field.
std::expected<models::profile::InstanceSettings, std::string> merge_instance_settings_patch(
    models::profile::InstanceSettings record, const nlohmann::json& patch);

// Reads the instance's record (all none when it has no file), merges the patch and writes it.
std::expected<void, std::string> update_profile_settings(std::string_view id,
                                                         const nlohmann::json& patch);

// The selected instance's id and record; none when no instance is selected.
std::expected<std::optional<std::pair<std::string, models::profile::InstanceSettings>>, std::string>
load_selected_instance_settings();

}  // namespace services::game::profiles
