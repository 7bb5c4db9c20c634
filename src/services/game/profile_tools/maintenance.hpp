#pragma once
// Cleaning an instance's logs and caches, listing its worlds, measuring it by folder and reading
// its own settings.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/profile.hpp"
#include "services/game/profile_tools/tool_records.hpp"

namespace services::game::profile_tools {

// Modification time in whole Unix seconds (links followed); none when unknown or before 1970.
std::optional<std::uint64_t> mtime_secs(const std::filesystem::path& path);

// Only the allowed targets (logs, crash-reports, .cache, cache, .fabric, .fabric/remappedJars)
// are ever removed; none means the defaults.
std::expected<ProfileCleanupResult, std::string> cleanup_profile(
    std::string_view profile_id, const std::optional<std::vector<std::string>>& targets);

std::expected<std::vector<ProfileWorldInfo>, std::string> list_profile_worlds(
    std::string_view profile_id);

std::expected<ProfileDiskUsage, std::string> get_profile_disk_usage(std::string_view profile_id);

std::expected<models::profile::InstanceSettings, std::string> get_profile_instance_settings(
    std::string_view profile_id);

}  // namespace services::game::profile_tools
