#pragma once
// Commands of the build export: the instance's file tree, the export preview and the export.
#include "commands/command_table.hpp"

namespace commands {

void register_export_commands(CommandTable& table);

}  // namespace commands
