#pragma once
// Commands of the LAN bridge: starting host and guest sessions, writing to them, the page's
// acknowledgements of their data, stopping them, the guest's port and forward gate, and the
// machine's LAN address.
#include "commands/command_table.hpp"

namespace commands {

void register_lan_bridge_commands(CommandTable& table);

}  // namespace commands
