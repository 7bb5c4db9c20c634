/*
 * Keeps at most one carrier per normalised session id in a locked table that is separate from the
 * sessions, so a carrier can be set before its session starts. Setting one replaces the earlier
 * entry and returns a fresh token, which clearing must present.
 */
#include "services/game/runtime/lan_bridge/outlets.hpp"

#include <map>
#include <mutex>

#include "services/game/runtime/lan_bridge/session_table.hpp"

namespace services::game::runtime::lan_bridge {
namespace {

struct SetOutlet {
  std::uint64_t token = 0;
  std::shared_ptr<const Outlet> outlet;
};

struct OutletTable {
  std::mutex mutex;
  std::map<std::string, SetOutlet, std::less<>> entries;
  std::uint64_t last_token = 0;
};

OutletTable& outlets() {
  static OutletTable table;
  return table;
}

}  // namespace

std::uint64_t set_outlet(std::string_view session_id, Outlet outlet) {
  auto& table = outlets();
  std::lock_guard guard(table.mutex);
  // Tokens start at 1 and are not reused: if A gets 1 and B then replaces it with 2, clearing with
  // 1 leaves B in place.
  const std::uint64_t token = ++table.last_token;
  table.entries[normalize_session_id(session_id)] =
      SetOutlet{token, std::make_shared<const Outlet>(std::move(outlet))};
  return token;
}

void clear_outlet(std::string_view session_id, std::uint64_t token) {
  auto& table = outlets();
  std::lock_guard guard(table.mutex);
  const auto it = table.entries.find(normalize_session_id(session_id));
  if (it != table.entries.end() && it->second.token == token) table.entries.erase(it);
}

// The caller shares ownership, so a carrier cleared or replaced during its use stays alive until
// the caller lets go. The id must already be normalised.
std::shared_ptr<const Outlet> outlet_of(const std::string& id) {
  auto& table = outlets();
  std::lock_guard guard(table.mutex);
  const auto it = table.entries.find(id);
  return it == table.entries.end() ? nullptr : it->second.outlet;
}

void clear_outlets() {
  auto& table = outlets();
  std::lock_guard guard(table.mutex);
  // last_token stays as it is, so a token from before the reset cannot remove a later carrier.
  table.entries.clear();
}

}  // namespace services::game::runtime::lan_bridge
