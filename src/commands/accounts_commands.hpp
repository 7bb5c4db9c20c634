#pragma once
// Commands of the accounts store and the Ely.by sign-ins.
#include "commands/command_table.hpp"

namespace commands {

void register_accounts_commands(CommandTable& table);

}  // namespace commands
