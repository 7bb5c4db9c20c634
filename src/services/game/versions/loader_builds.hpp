#pragma once
// The Fabric and Quilt loader builds offered for one game version.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "services/game/version_types/catalogue.hpp"
#include "services/game/versions/fetcher.hpp"

namespace services::game::versions {

using version_types::LoaderVersionOption;

// Newest version first (a stable build before an unstable one of the same version), then each
// version text once.
void sort_fabric_loader_options(std::vector<LoaderVersionOption>& options);

std::expected<std::vector<LoaderVersionOption>, std::string> fetch_fabric_loaders(
    const Fetcher& fetch, std::string_view game_version);
// Ordered by the service's build number, largest first.
std::expected<std::vector<LoaderVersionOption>, std::string> fetch_quilt_loaders(
    const Fetcher& fetch, std::string_view game_version);

}  // namespace services::game::versions
