#pragma once
// Restoring a backup always makes a new instance, "{name} (бэкап)", and unpacks the archive
// into its folder; the backed-up instance is never touched.
#include <expected>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "infra/unpack_bounds.hpp"
#include "models/profile.hpp"

namespace services::game::profile_backups {

// What one backup may unpack to: an instance with its worlds, mods and configs. The bound is
// far above any instance a backup is made of (the ratio bound is what stops a bomb).
inline constexpr infra::unpack::Limits BACKUP_UNPACK_LIMITS{.max_total_bytes = 64ull << 30,
                                                            .max_entries = 200'000};

// The answer of a restore that its job's cancel ended; the new instance is removed again.
inline constexpr std::string_view RESTORE_CANCELLED = "Восстановление бэкапа отменено";

// A restore that does not finish (an archive past the bounds above, an entry that cannot be
// written, its job's cancel) removes the new instance again. It runs off the window's thread:
// "profile-restore-progress" tells how far the unpack is, once per file and within large ones.
std::expected<models::profile::InstanceProfileSummary, std::string> restore_profile_backup_as_new(
    app::EventSink& events, std::string_view profile_id, std::string_view backup_id);

}  // namespace services::game::profile_backups
