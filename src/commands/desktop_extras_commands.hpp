#pragma once
// Commands of the desktop extras: background image, settings backup, Discord presence and the
// desktop shortcut.
#include "commands/command_table.hpp"

namespace commands {

void register_desktop_extras_commands(CommandTable& table);

}  // namespace commands
