#pragma once
// Announcing the play-time steps of a running game, while it runs, when it ends and when the
// launcher quits under it, and the records written later for another writer's hold.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/event_sink.hpp"
#include "services/game/profiles/owed_records.hpp"
#include "services/game/profiles/playtime.hpp"

namespace services::game::launcher::process {

// "playtime-updated" for a saved step; nothing for none. A failure to send is ignored.
void announce_playtime_step(app::EventSink& app, const std::optional<profiles::PlaytimeStep>& step);

// "last-played-updated" for a stored start time; nothing for 0. A failure to send is ignored.
void announce_last_played(app::EventSink& app, const std::string& profile_id, std::uint64_t at);

// Each written record's events.
void announce_written(app::EventSink& app, const std::vector<profiles::WrittenRecords>& written);

// How long the exit gives another job's hold of an instance that records are owed to.
inline constexpr std::chrono::milliseconds EXIT_RECORDS_WAIT{3000};

// At the program's exit: the measurement of a game still running is finished, which saves its
// seconds since the last step to the instance, and that step is announced; whatever games still
// owe their instances is written too, each instance's hold tried again for up to `wait`. What
// is still held then is kept for the next start (profiles::keep_owed_records), so an exit never
// hangs on another job and loses nothing to it.
void finish_playtime_at_exit(app::EventSink& app,
                             std::chrono::milliseconds wait = EXIT_RECORDS_WAIT);

}  // namespace services::game::launcher::process
