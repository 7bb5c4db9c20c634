#pragma once
// The Mojang version manifest: the full game-version list, and finding the description URL of a
// game version, also for year-numbered versions the manifest lists under another id.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/game/version_types/catalogue.hpp"
#include "services/game/version_types/manifest.hpp"
#include "services/game/versions/fetcher.hpp"

namespace services::game::versions {

using version_types::ManifestVersion;
using version_types::VersionSummary;

// The manifest's URL under the configured Mojang metadata base.
std::string version_manifest_url();

// Every manifest entry, newest release time first.
std::expected<std::vector<VersionSummary>, std::string> load_all_versions(const Fetcher& fetch);

// Stable sort by release_time as bytes, larger first.
void sort_by_release_time_desc(std::vector<VersionSummary>& versions);

struct ResolvedVersion {
  std::string id;   // the manifest's id, which may differ from the one asked for
  std::string url;  // its version description
};

std::expected<ResolvedVersion, std::string> resolve_mojang_version(const Fetcher& fetch,
                                                                   std::string_view id);
std::expected<std::string, std::string> get_mojang_version_url(const Fetcher& fetch,
                                                               std::string_view id);

// The id of the entry standing for `requested`: itself when listed; for a year-numbered id
// (first number above 25) the highest listed release of its X.Y line, else the first entry
// named "X.Y-…"; else none.
std::optional<std::string> resolve_manifest_version_id(std::span<const ManifestVersion> entries,
                                                       std::string_view requested);

}  // namespace services::game::versions
