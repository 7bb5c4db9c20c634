#pragma once
// Commands that start, watch and stop the game.
#include "commands/command_table.hpp"

namespace commands {

void register_launch_commands(CommandTable& table);

}  // namespace commands
