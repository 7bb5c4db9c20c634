#pragma once
// The pacing in force, as the tasks read it when they wait.
#include "services/game/runtime/lan_bridge/lan_bridge.hpp"

namespace services::game::runtime::lan_bridge {

std::chrono::milliseconds forward_gate_wait();
std::chrono::milliseconds host_retry_sleep(std::uint32_t attempt);

}  // namespace services::game::runtime::lan_bridge
