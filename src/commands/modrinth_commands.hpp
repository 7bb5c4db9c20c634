#pragma once
// Commands of Modrinth content: required dependencies, file downloads, applying updates and
// .mrpack imports.
#include "commands/command_table.hpp"

namespace commands {

void register_modrinth_commands(CommandTable& table);

}  // namespace commands
