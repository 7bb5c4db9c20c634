#pragma once
// The page's view of one instance: its config, the counts and sizes of its content folders,
// its folder path and the icon it holds.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "models/profile.hpp"

namespace services::game::profiles {

// Path of the file named icon.png (ASCII case ignored) directly in the folder; none when there is
// none.
std::optional<std::string> find_icon_png_in_profile(const std::filesystem::path& folder);

// The three content folders' file counts, their total size and the folder path as text, into
// the summary; "Путь к папке сборки не в UTF-8" when the path is not UTF-8.
std::expected<void, std::string> fill_content_totals(models::profile::InstanceProfileSummary& s,
                                                     const std::filesystem::path& folder);

// The summary with `icon_path` as the config has it (no icon search).
std::expected<models::profile::InstanceProfileSummary, std::string> summary_with_stored_icon(
    const models::profile::InstanceConfig& config, const std::filesystem::path& folder);

// The summary with the folder's own icon.png taking precedence over the stored one.
std::expected<models::profile::InstanceProfileSummary, std::string>
instance_profile_summary_for_dir(const models::profile::InstanceConfig& config,
                                 const std::filesystem::path& folder);

}  // namespace services::game::profiles
