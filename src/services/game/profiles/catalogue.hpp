#pragma once
// All instances under the instances root, and the summary of the selected one.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "models/profile.hpp"

namespace services::game::profiles {

// Summaries of every folder that holds a readable config, oldest first (stable for equal
// times). Repairs configs from their backups and gives folders still named by their id the
// folder name of their display name.
std::expected<std::vector<models::profile::InstanceProfileSummary>, std::string>
load_all_instance_profiles();

// The first listed instance with the selected id; none without a selection or a match.
std::expected<std::optional<models::profile::InstanceProfileSummary>, std::string>
get_selected_profile();

}  // namespace services::game::profiles
