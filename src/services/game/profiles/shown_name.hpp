#pragma once
// A new instance's shown name that the list tells apart from the others'.
#include <expected>
#include <string>

#include "models/profile.hpp"

namespace services::game::profiles {

// When another instance already shows the new instance's name (a pack imported twice), the new
// one takes its folder's name ("Big Pack-1"), in its config and in `summary`; otherwise nothing
// changes. The caller holds the new instance.
std::expected<void, std::string> tell_apart_by_folder(
    models::profile::InstanceProfileSummary& summary);

}  // namespace services::game::profiles
