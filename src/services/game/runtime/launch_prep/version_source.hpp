#pragma once
// The version description a launch starts from: read from a URL, from the installed version
// JSON, or built from a Fabric/Quilt loader profile and its vanilla JSON; then merged with the
// parent it inherits from (one level).
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "services/game/version_types/version_detail.hpp"
#include "services/game/versions/fetcher.hpp"

namespace services::game::runtime::launch_prep {

using version_types::VersionDetail;

struct LoadedVersion {
  VersionDetail detail;
  bool fabric_profile = false;  // built from versions/{id}/profile.json
};

inline constexpr std::string_view VERSION_NOT_INSTALLED =
    "Версия не установлена или не найдена. Сначала установите.";

// `version_url`, when given, is always fetched instead of reading the local files.
std::expected<LoadedVersion, std::string> load_version_detail(
    const versions::Fetcher& fetch, const std::filesystem::path& versions_dir,
    std::string_view version_id, const std::optional<std::string>& version_url);

// Libraries and both argument lists become the parent's followed by the child's; `assetIndex`
// is always the parent's; `downloads`, `assets` and `javaVersion` fall back to the parent's.
void merge_with_parent(VersionDetail& child, VersionDetail parent);

// Loads the `inheritsFrom` parent (installed JSON, else the Mojang manifest) and merges it.
// A description without a parent is left as it is.
std::expected<void, std::string> merge_parent_version(const versions::Fetcher& fetch,
                                                      const std::filesystem::path& versions_dir,
                                                      VersionDetail& detail);

// The parent id when it can name a folder of its own; a parent id that is not a single plain
// name is never used as a path.
std::optional<std::string_view> usable_parent_id(const VersionDetail& detail);

}  // namespace services::game::runtime::launch_prep
