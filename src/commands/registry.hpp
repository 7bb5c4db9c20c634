#pragma once
// The full command table: every subsystem's registration in one place.
#include "commands/command_table.hpp"

namespace commands {

void register_all_commands(CommandTable& table);

// A table with every registered command.
CommandTable build_command_table();

}  // namespace commands
