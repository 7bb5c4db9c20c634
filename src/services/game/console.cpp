#include "services/game/console.hpp"

#include <string>

#include "models/events.hpp"

namespace services::game::console {

void log_to_console(shell::AppHandle& app, std::string_view line) {
  models::events::GameConsoleLinePayload payload{std::string(line), "stdout"};
  // A window that cannot take the event must not stop the work that logs.
  try {
    app.emit(models::events::GameConsoleLinePayload::event_name, models::events::to_json(payload));
  } catch (...) {
  }
}

}  // namespace services::game::console
