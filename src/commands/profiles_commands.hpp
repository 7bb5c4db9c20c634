#pragma once
// Commands of the instances: catalogue and lifecycle, selection, per-instance settings,
// play time and opening their folders.
#include "commands/command_table.hpp"

namespace commands {

void register_profiles_commands(CommandTable& table);

}  // namespace commands
