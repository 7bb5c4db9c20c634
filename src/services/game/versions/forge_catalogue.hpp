#pragma once
// Forge in the catalogue: one promoted build per game version, and every build of one game
// version from the Forge mirror (the official repository standing in when allowed).
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "services/game/version_types/catalogue.hpp"
#include "services/game/versions/fetcher.hpp"

namespace services::game::versions {

using version_types::ForgeVersionSummary;
using version_types::LoaderVersionOption;

// The installer URL of a Forge build on the mirror.
std::string forge_installer_url(std::string_view mc_version, std::string_view build);

// Largest game version text first.
std::expected<std::vector<ForgeVersionSummary>, std::string> fetch_forge_versions(
    const Fetcher& fetch);

// `official_fallback` is the `forge_proxy_fallback` setting.
std::expected<std::vector<LoaderVersionOption>, std::string> fetch_forge_builds_for_game(
    const Fetcher& fetch, std::string_view game_version, bool official_fallback);

}  // namespace services::game::versions
