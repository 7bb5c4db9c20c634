#include "services/game/launcher/process/stop.hpp"

#include "platform/processes.hpp"
#include "services/game/launcher/process/state.hpp"

namespace services::game::launcher::process {

void stop_game() {
  const std::uint64_t pid = GAME_PROCESS_PID.exchange(0, std::memory_order_acq_rel);
  if (pid == 0) return;
  platform::kill_process(pid);
}

}  // namespace services::game::launcher::process
