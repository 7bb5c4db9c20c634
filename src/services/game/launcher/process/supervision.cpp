#include "services/game/launcher/process/supervision.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "platform/processes.hpp"

namespace services::game::launcher::process {
namespace {

using Clock = std::chrono::steady_clock;

struct Watched {
  std::uint64_t launch_id = 0;
  std::uint64_t pid = 0;
  bool reaped = false;
};

// One game is watched at a time: a launch waits for the previous game's watcher before it
// spawns. While the record says "not reaped", its pid is still the game's (a zombie holds it).
std::mutex mutex;
std::condition_variable watch_ended;
std::optional<Watched> watched;

bool runs_locked(std::uint64_t pid) {
  return watched && watched->pid == pid && !watched->reaped && platform::process_alive(pid);
}

}  // namespace

void begin_supervision(std::uint64_t launch_id, std::uint64_t pid) {
  std::lock_guard lock(mutex);
  watched = Watched{.launch_id = launch_id, .pid = pid, .reaped = false};
}

std::expected<std::optional<platform::ExitStatus>, std::string> look_at_supervised_game(
    platform::ChildProcess& child) {
  std::lock_guard lock(mutex);
  auto status = child.try_wait();
  if ((!status || *status) && watched && watched->pid == child.pid()) watched->reaped = true;
  return status;
}

void end_supervision(std::uint64_t launch_id) {
  {
    std::lock_guard lock(mutex);
    if (!watched || watched->launch_id != launch_id) return;
    watched.reset();
  }
  watch_ended.notify_all();
}

bool supervised_game_runs(std::uint64_t pid) {
  std::lock_guard lock(mutex);
  return runs_locked(pid);
}

void kill_supervised_game(std::uint64_t pid) {
  std::lock_guard lock(mutex);
  if (watched && watched->pid == pid && !watched->reaped) platform::kill_process(pid);
}

bool no_supervised_game() {
  std::lock_guard lock(mutex);
  return !watched.has_value();
}

PreviousGame wait_for_previous_game(std::chrono::milliseconds grace,
                                    std::chrono::milliseconds bound) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point grace_end = start + grace;
  const Clock::time_point bound_end = start + bound;
  std::unique_lock lock(mutex);
  for (;;) {
    if (!watched) return PreviousGame::ended;
    const bool runs = runs_locked(watched->pid);
    const Clock::time_point now = Clock::now();
    if (runs && now >= grace_end) return PreviousGame::still_running;
    if (now >= bound_end)
      return runs ? PreviousGame::still_running : PreviousGame::exit_steps_pending;
    // The watcher's last step wakes this wait; a process that ends gives no notice, so a game
    // still running is looked at again when the grace is over.
    watch_ended.wait_until(lock, runs ? std::min(grace_end, bound_end) : bound_end);
  }
}

}  // namespace services::game::launcher::process
