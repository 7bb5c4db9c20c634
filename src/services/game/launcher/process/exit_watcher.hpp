#pragma once
// The exit watcher of a running game: polls the process, saves playtime as it goes, and when
// the game ends saves the last playtime, clears the running game's id, announces the exit and
// brings back the launcher window if the launch hid it.
#include <chrono>
#include <cstdint>
#include <vector>

#include "app/event_sink.hpp"
#include "infra/unique_fd.hpp"
#include "platform/child_process.hpp"

namespace services::game::launcher::process {

struct WatchTiming {
  std::chrono::milliseconds poll{1000};
  std::chrono::seconds flush_every{30};
};

// Runs the watch on the calling thread until the game has ended and every exit step is done;
// the exit event names `launch_id`, the launch that started the game. `held` (the game's locks)
// is let go once the game is reaped, before its exit is announced.
void watch_until_exit(app::EventSink& app, platform::ChildProcess& child, std::uint64_t launch_id,
                      const WatchTiming& timing = {}, std::vector<infra::UniqueFd> held = {});

// The same on a detached thread. The handle must outlive the game.
void start_exit_watcher(app::EventSink& app, platform::ChildProcess child, std::uint64_t launch_id,
                        WatchTiming timing = {}, std::vector<infra::UniqueFd> held = {});

}  // namespace services::game::launcher::process
