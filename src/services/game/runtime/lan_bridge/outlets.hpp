#pragma once
// The carriers that take sessions' data in place of the page, by normalised session id.
#include <memory>
#include <string>

#include "services/game/runtime/lan_bridge/lan_bridge.hpp"

namespace services::game::runtime::lan_bridge {

// The carrier of the session under `id` right now; none sends its data to the page.
std::shared_ptr<const Outlet> outlet_of(const std::string& id);

// Takes every carrier away (the tests' reset).
void clear_outlets();

}  // namespace services::game::runtime::lan_bridge
