/*
 * Turns saved playtime and start times into events for the windows, and settles playtime when the
 * program exits. Written records pass through the same two announcing functions as live steps.
 * Exceptions from sending stop here, so a failed event cannot interrupt the saving around it.
 */
#include "services/game/launcher/process/playtime_events.hpp"

#include <iostream>
#include <thread>

#include "infra/file_lock.hpp"
#include "models/events.hpp"
#include "services/game/profiles/owed_records_file.hpp"

namespace services::game::launcher::process {

void announce_playtime_step(app::EventSink& app,
                            const std::optional<profiles::PlaytimeStep>& step) {
  if (!step) return;
  const models::events::PlaytimeUpdatedPayload payload{step->profile_id, step->delta_seconds,
                                                       step->total_seconds};
  try {
    app.emit(models::events::PlaytimeUpdatedPayload::event_name, models::events::to_json(payload));
  } catch (...) {
  }
}

void announce_last_played(app::EventSink& app, const std::string& profile_id, std::uint64_t at) {
  if (at == 0) return;
  const models::events::LastPlayedUpdatedPayload payload{profile_id, at};
  try {
    app.emit(models::events::LastPlayedUpdatedPayload::event_name,
             models::events::to_json(payload));
  } catch (...) {
  }
}

void announce_written(app::EventSink& app, const std::vector<profiles::WrittenRecords>& written) {
  for (const profiles::WrittenRecords& record : written) {
    announce_playtime_step(app, record.play);
    // A record without a start time becomes 0, which announce_last_played skips.
    announce_last_played(app, record.profile_id, record.last_played_at.value_or(0));
  }
}

void finish_playtime_at_exit(app::EventSink& app, std::chrono::milliseconds wait) {
  // Finished before the loop, because this last step may itself become owed when another writer
  // holds the instance.
  announce_playtime_step(app, profiles::finish_playtime_session());
  auto& owed = profiles::owed_records();
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    announce_written(app, owed.write());
    // Tested after a write, so even a `wait` of 0 makes one attempt.
    if (!owed.waiting() || std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(infra::file_lock::WATCHED_RETRY);
  }
  if (auto kept = profiles::keep_owed_records(owed.take()); !kept)
    std::cerr << "[Playtime] не сохранено до следующего запуска: " << kept.error() << '\n';
}

}  // namespace services::game::launcher::process
