#pragma once
// Commands of skins, capes and avatar heads.
#include "commands/command_table.hpp"

namespace commands {

void register_skins_commands(CommandTable& table);

}  // namespace commands
