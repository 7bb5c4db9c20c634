#pragma once
// NeoForge in the catalogue, from the NeoForge repository's metadata (fetched through the
// launcher's API server when the repository cannot be reached).
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "services/game/version_types/catalogue.hpp"
#include "services/game/versions/fetcher.hpp"

namespace services::game::versions {

using version_types::LoaderVersionOption;
using version_types::NeoForgeVersionSummary;

std::string neoforge_installer_url(std::string_view build);

// The repository's maven-metadata.xml text, else the same through the fetch proxy.
std::expected<std::string, std::string> fetch_neoforge_maven_metadata(const Fetcher& fetch);

// Every build with a readable game version, newest build number first, each once.
std::expected<std::vector<NeoForgeVersionSummary>, std::string> fetch_neoforge_versions(
    const Fetcher& fetch);

std::expected<std::vector<LoaderVersionOption>, std::string> fetch_neoforge_builds_for_game(
    const Fetcher& fetch, std::string_view game_version);

}  // namespace services::game::versions
