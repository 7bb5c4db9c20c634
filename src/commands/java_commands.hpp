#pragma once
// Commands of the Java runtimes: listing, verifying and reinstalling the launcher's runtimes,
// detecting the user's own Java, and checking custom JVM options.
#include "commands/command_table.hpp"

namespace commands {

void register_java_commands(CommandTable& table);

}  // namespace commands
