#pragma once
// The game-version lists of the catalogue: all, releases only, and what a loader supports with
// the user's visibility choices.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "services/game/version_types/catalogue.hpp"
#include "services/game/versions/fetcher.hpp"

namespace services::game::versions {

using version_types::VersionSummary;

// Keeps releases and custom versions always, snapshots and the alpha/beta kinds when asked,
// and nothing of any other type; the order stays.
std::vector<VersionSummary> apply_version_visibility_filter(std::vector<VersionSummary> versions,
                                                            bool show_snapshots, bool show_alpha);

// "vanilla" joins the custom versions; "fabric" and "quilt" keep what their service supports.
std::expected<std::vector<VersionSummary>, std::string> fetch_versions_for_loader(
    const Fetcher& fetch, std::string_view loader, bool show_snapshots, bool show_alpha);

// The manifest's entries of type "release", newest first.
std::expected<std::vector<VersionSummary>, std::string> fetch_vanilla_releases(
    const Fetcher& fetch);

}  // namespace services::game::versions
