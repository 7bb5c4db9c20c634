/*
 * Holds the current pacing behind a mutex and works out the waits from it at each call, so a
 * change applies from the next wait on.
 */
#include "services/game/runtime/lan_bridge/pacing.hpp"

#include <algorithm>
#include <mutex>

namespace services::game::runtime::lan_bridge {
namespace {

struct PacingSlot {
  std::mutex mutex;
  Pacing pacing;
};

PacingSlot& slot() {
  static PacingSlot s;
  return s;
}

}  // namespace

void set_pacing(Pacing pacing) {
  std::lock_guard guard(slot().mutex);
  slot().pacing = std::move(pacing);
}

std::chrono::milliseconds retry_delay(std::uint32_t attempt) {
  // Capped before multiplying, so a huge attempt cannot overflow: attempts 1 and 2 give 250 ms, 3
  // gives 300, 40 and above 4000.
  const std::uint32_t steps = std::min<std::uint32_t>(attempt, 40);
  return std::chrono::milliseconds(std::max<std::uint32_t>(steps * 100, 250));
}

std::chrono::milliseconds forward_gate_wait() {
  std::lock_guard guard(slot().mutex);
  return slot().pacing.forward_gate_wait;
}

std::chrono::milliseconds host_retry_sleep(std::uint32_t attempt) {
  const auto wanted = retry_delay(attempt);
  std::lock_guard guard(slot().mutex);
  // retry_sleep runs under the slot's lock, so it must not call set_pacing.
  return slot().pacing.retry_sleep ? slot().pacing.retry_sleep(wanted) : wanted;
}

}  // namespace services::game::runtime::lan_bridge
