#include "services/game/launcher/process/playtime_events.hpp"

#include "models/events.hpp"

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
    announce_last_played(app, record.profile_id, record.last_played_at.value_or(0));
  }
}

void finish_playtime_at_exit(app::EventSink& app) {
  announce_playtime_step(app, profiles::finish_playtime_session());
  announce_written(app, profiles::owed_records().write(profiles::HoldWait::yes));
}

}  // namespace services::game::launcher::process
