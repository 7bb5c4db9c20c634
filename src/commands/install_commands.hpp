#pragma once
// Commands that install game versions: vanilla from the catalogue or a local JSON, Fabric, Quilt,
// Forge and NeoForge.
#include "commands/command_table.hpp"

namespace commands {

void register_install_commands(CommandTable& table);

}  // namespace commands
