#pragma once
// Commands of the import from other launchers: the default folder of a launcher kind, the
// instances found in a launcher's folder and the import of one of them.
#include "commands/command_table.hpp"

namespace commands {

void register_importers_commands(CommandTable& table);

}  // namespace commands
