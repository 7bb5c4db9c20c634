/*
 * Copies a line and its source into an event payload and emits it as JSON, swallowing whatever
 * serialising or sending throws.
 */
#include "services/game/console.hpp"

#include <string>

#include "models/events.hpp"

namespace services::game::console {

void log_to_console(app::EventSink& app, std::string_view line, std::string_view source) {
  models::events::GameConsoleLinePayload payload{std::string(line), std::string(source)};
  try {
    app.emit(models::events::GameConsoleLinePayload::event_name, models::events::to_json(payload));
  } catch (...) {
  }
}

}  // namespace services::game::console
