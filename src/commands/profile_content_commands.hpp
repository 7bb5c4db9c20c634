#pragma once
// Commands of an instance's content: listing and switching items, icons, adding picked files.
#include "commands/command_table.hpp"

namespace commands {

void register_profile_content_commands(CommandTable& table);

}  // namespace commands
