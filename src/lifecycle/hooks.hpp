#pragma once
// Work of neighbouring subsystems that the program's life cycle triggers: finishing the play-time
// session and shutting Discord presence down at exit, installing the example theme at start.
// Each is optional; an empty hook does nothing.
#include <filesystem>
#include <functional>
#include <optional>

#include "app/event_sink.hpp"

namespace lifecycle {

struct Hooks {
  // Given the application, for the event that announces the last step.
  std::function<void(app::EventSink&)> finish_playtime_session = {};
  std::function<void()> discord_shutdown = {};
  // Given the application's resource folder.
  std::function<void(const std::optional<std::filesystem::path>&)> ensure_example_theme = {};
};

}  // namespace lifecycle
