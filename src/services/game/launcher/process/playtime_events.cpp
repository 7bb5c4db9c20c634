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

void finish_playtime_at_exit(app::EventSink& app) {
  announce_playtime_step(app, profiles::finish_playtime_session());
}

}  // namespace services::game::launcher::process
