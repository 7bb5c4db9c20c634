#pragma once
// Commands of the build presets.
#include "commands/command_table.hpp"

namespace commands {

void register_build_presets_commands(CommandTable& table);

}  // namespace commands
