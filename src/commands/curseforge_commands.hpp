#pragma once
// Commands of CurseForge content: browsing through the API proxy, single files and modpacks.
#include "commands/command_table.hpp"

namespace commands {

void register_curseforge_commands(CommandTable& table);

}  // namespace commands
