/*
 * Returns a callback that turns each progress payload into JSON and emits it on `app`, captured by
 * reference.
 */
#include "services/game/runtime/downloads/app_events.hpp"

namespace services::game::runtime::downloads {

DownloadProgress::Emit emit_to(app::EventSink& app) {
  return [&app](const models::events::DownloadProgressPayload& payload) {
    app.emit(models::events::DownloadProgressPayload::event_name, models::events::to_json(payload));
  };
}

}  // namespace services::game::runtime::downloads
