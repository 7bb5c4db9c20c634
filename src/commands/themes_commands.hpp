#pragma once
// Commands of the user themes.
#include "commands/command_table.hpp"

namespace commands {

void register_themes_commands(CommandTable& table);

}  // namespace commands
