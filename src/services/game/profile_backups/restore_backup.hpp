#pragma once
// Restoring a backup always makes a new instance, "{name} (бэкап)", and unpacks the archive
// into its folder; the backed-up instance is never touched.
#include <expected>
#include <string>
#include <string_view>

#include "models/profile.hpp"

namespace services::game::profile_backups {

std::expected<models::profile::InstanceProfileSummary, std::string> restore_profile_backup_as_new(
    std::string_view profile_id, std::string_view backup_id);

}  // namespace services::game::profile_backups
