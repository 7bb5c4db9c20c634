#pragma once
// Commands of the page's online layer: the two tokens of the launcher's own API account in the
// credential store, and the base URL of that API as the native side resolves it.
#include "commands/command_table.hpp"

namespace commands {

void register_platform_commands(CommandTable& table);

}  // namespace commands
