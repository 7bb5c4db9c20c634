#pragma once
// The game whose exit watcher runs, from its spawn until the watcher's last exit step: which
// launch it is and whether the watcher has reaped its process. "Is our game running" is asked
// of this record, not of a process id: once the game is reaped the system may give its id to
// any other process.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "platform/child_process.hpp"

namespace services::game::launcher::process {

// At the spawn, before the watcher starts: the game of `launch_id`, process `pid`, is watched.
void begin_supervision(std::uint64_t launch_id, std::uint64_t pid);

// The watcher's look at its child (`try_wait`), under the record's lock: the record knows the
// game as reaped before its id can go to another process. A failed look counts as an end, as
// the watcher takes it.
std::expected<std::optional<platform::ExitStatus>, std::string> look_at_supervised_game(
    platform::ChildProcess& child);

// The watcher of `launch_id` has done its last exit step; a launch waiting for it goes on.
void end_supervision(std::uint64_t launch_id);

// Whether `pid` is the watched game's process and it still runs (not ended, not reaped).
bool supervised_game_runs(std::uint64_t pid);

// Ends the watched game's process at once when `pid` is it and it has not been reaped; any
// other process that has the id is left alone.
void kill_supervised_game(std::uint64_t pid);

// No game is watched: every watcher has done its last exit step.
bool no_supervised_game();

enum class PreviousGame {
  ended,               // its watcher has done every exit step (or there was none)
  still_running,       // its process still runs after the grace
  exit_steps_pending,  // it has ended, but its watcher's last steps did not end within the bound
};

// Waits for the watched game's last exit step, at most `bound` in all; a game whose process
// still runs after `grace` (a stop whose kill has not taken) counts as running at once.
PreviousGame wait_for_previous_game(std::chrono::milliseconds grace,
                                    std::chrono::milliseconds bound);

}  // namespace services::game::launcher::process
