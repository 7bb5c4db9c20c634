#pragma once
// Commands of the instance tools: duplicate, clean up, worlds, disk usage, own settings.
#include "commands/command_table.hpp"

namespace commands {

void register_profile_tools_commands(CommandTable& table);

}  // namespace commands
