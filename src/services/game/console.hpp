#pragma once
// Launcher lines in the game console view: installation and launch progress appear there exactly
// like the game's own standard output.
#include <string_view>

#include "app/event_sink.hpp"

namespace services::game::console {

// Sends "game-console-line" {line, source} to every window; the line is not filtered. A window
// that cannot take the event is skipped: the work that logs (or drains the game's pipes) goes on.
void log_to_console(app::EventSink& app, std::string_view line, std::string_view source = "stdout");

}  // namespace services::game::console
