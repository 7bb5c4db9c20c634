#include "services/game/launcher/process/stop.hpp"

#include "services/game/launcher/process/state.hpp"
#include "services/game/launcher/process/supervision.hpp"

namespace services::game::launcher::process {

void stop_game() {
  const std::uint64_t pid = GAME_PROCESS_PID.exchange(0, std::memory_order_acq_rel);
  if (pid == 0) return;
  // Only the game itself: a reaped game's id may belong to another process by now.
  kill_supervised_game(pid);
}

}  // namespace services::game::launcher::process
