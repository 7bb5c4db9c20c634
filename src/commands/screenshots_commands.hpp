#pragma once
// Commands of an instance's screenshots.
#include "commands/command_table.hpp"

namespace commands {

void register_screenshots_commands(CommandTable& table);

}  // namespace commands
