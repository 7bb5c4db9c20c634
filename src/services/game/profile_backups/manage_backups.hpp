#pragma once
// Listing and deleting an instance's backups, and showing their folder.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/opener.hpp"
#include "services/game/profile_backups/backup_files.hpp"

namespace services::game::profile_backups {

// Newest first (ties by id, descending); an instance without backups has none.
std::expected<std::vector<ProfileBackupInfo>, std::string> list_profile_backups(
    std::string_view profile_id);

std::expected<void, std::string> delete_profile_backup(std::string_view profile_id,
                                                       std::string_view backup_id);

// Creates the folder when it is missing.
std::expected<void, std::string> open_profile_backups_folder(platform::Opener& opener,
                                                             std::string_view profile_id);

}  // namespace services::game::profile_backups
