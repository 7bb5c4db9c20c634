#pragma once
// What is installed in the game root: version ids, and the custom versions the user imported
// (which join the catalogue's vanilla list).
#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "services/game/version_types/catalogue.hpp"

namespace services::game::versions {

using version_types::VersionSummary;

// Names that belong to a mod loader and therefore never name a custom version.
bool is_loader_like(std::string_view name);

// Ids whose installation finished: a folder under versions holding its JSON or a loader
// profile and no unfinished mark (install_state.hpp); ascending as bytes.
std::expected<std::vector<std::string>, std::string> list_installed_versions();

// Version folders that are custom: marked ".custom", or not a Mojang id (`known`). Largest id
// first.
std::expected<std::vector<VersionSummary>, std::string> read_custom_version_summaries(
    const std::set<std::string, std::less<>>& known);

}  // namespace services::game::versions
