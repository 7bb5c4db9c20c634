#pragma once
// The description the file check works from: the version's own (local or from its URL), merged
// with its direct parent's libraries and client download.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "services/game/version_types/version_detail.hpp"
#include "services/game/versions/fetcher.hpp"

namespace services::game::integrity {

using version_types::VersionDetail;

// Parent libraries first, then the child's; the child's client download when it has one.
VersionDetail merge_with_parent(VersionDetail child, const VersionDetail& parent);

// The merged description of the version whose JSON lies (or would lie) at `json_path`.
std::expected<VersionDetail, std::string> load_checked_description(
    const versions::Fetcher& fetch, const std::filesystem::path& versions_dir,
    const std::filesystem::path& json_path, const std::optional<std::string>& version_url);

}  // namespace services::game::integrity
