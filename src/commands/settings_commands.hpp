#pragma once
// Commands of the launcher settings, the Java settings and the launcher cache.
#include "commands/command_table.hpp"

namespace commands {

void register_settings_commands(CommandTable& table);

}  // namespace commands
