#pragma once
// Commands of instance backups: creating, listing, deleting, restoring as a new instance and
// showing their folder.
#include "commands/command_table.hpp"

namespace commands {

void register_profile_backups_commands(CommandTable& table);

}  // namespace commands
