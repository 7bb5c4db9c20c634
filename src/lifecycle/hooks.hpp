#pragma once
// Work of neighbouring subsystems that the program's life cycle triggers: finishing the play-time
// session and shutting Discord presence down at exit, installing the example theme at start.
// Each is optional; an empty hook does nothing.
#include <functional>

namespace lifecycle {

struct Hooks {
  std::function<void()> finish_playtime_session = {};
  std::function<void()> discord_shutdown = {};
  std::function<void()> ensure_example_theme = {};
};

}  // namespace lifecycle
