#pragma once
// Saving the launcher settings, the Java settings and the sidebar order into one JSON file the
// user picks, and loading such a file (or a plain settings.json) back.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "infra/body_bounds.hpp"
#include "models/settings_backup.hpp"
#include "services/game/settings/change.hpp"

namespace services::storage::backup {

using models::settings_backup::LauncherSettingsBackupV1;

// Writes the backup to `path` (its folder created) and answers the path as given.
std::expected<std::string, std::string> export_launcher_settings_backup(
    const std::string& path, const std::optional<std::vector<std::string>>& sidebar_order);

// A settings backup is a few KiB of JSON; a larger file is refused before it is read whole.
inline constexpr std::uint64_t MAX_SETTINGS_BACKUP_BYTES =
    infra::body_bounds::MAX_SETTINGS_BACKUP_BYTES;

// Reads, checks and normalises the whole file before saving anything; answers what was saved.
// The game directory stays this machine's, whatever the file names.
std::expected<LauncherSettingsBackupV1, std::string> import_launcher_settings_backup(
    const game::settings::DesktopSync& desktop, const std::filesystem::path& path);

}  // namespace services::storage::backup
