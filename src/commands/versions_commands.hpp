#pragma once
// Commands of the game versions: the catalogue, the installed and custom versions, install
// details and removal, and the version file check.
#include "commands/command_table.hpp"

namespace commands {

void register_versions_commands(CommandTable& table);

}  // namespace commands
