#pragma once
// Commands of the application core: the hand-over slots, the download cancel and the log
// viewer.
#include "commands/command_table.hpp"

namespace commands {

void register_core_commands(CommandTable& table);

}  // namespace commands
