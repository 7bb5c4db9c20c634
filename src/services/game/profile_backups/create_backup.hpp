#pragma once
// Writing a new backup of an instance, with "profile-backup-progress" before each file (and within
// a large one) and "profile-backup-finished" at the end.
#include <expected>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "services/game/profile_backups/backup_files.hpp"

namespace services::game::profile_backups {

// The answer of a backup that its job's cancel ended; no archive is left of it.
inline constexpr std::string_view BACKUP_CANCELLED = "Бэкап отменён";

// The archive is written under a temporary name (removed on failure) and then moved to a name
// no other backup has.
std::expected<ProfileBackupInfo, std::string> create_profile_backup(app::EventSink& events,
                                                                    std::string_view profile_id);

}  // namespace services::game::profile_backups
