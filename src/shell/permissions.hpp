#pragma once
// Which framework and plugin operations the page of each window may call. Operations are
// named as the page calls them: "plugin:{facility}|{operation}". The launcher's own commands
// are not governed here: every window may invoke them.
#include <string>
#include <string_view>
#include <vector>

namespace shell::permissions {

enum class Grant { both, main_only, console_only };

struct Operation {
  std::string name;  // "plugin:window|minimize"
  Grant grant;
};

// Every operation granted to a page: 128 in all.
const std::vector<Operation>& granted_operations();

// True when the page of the window `label` may call `command`. Windows other than "main" and
// "game-console" have no capability.
bool allowed(std::string_view label, std::string_view command);

// The main window may call it; the shell registers it only under automation.
inline constexpr std::string_view AUTOMATION_FILE_DROP = "plugin:window|simulate_file_drop";

// "Command {name} not allowed by ACL"
std::string not_allowed_message(std::string_view command);

// True for a framework or plugin operation name (as opposed to a launcher command).
bool is_plugin_command(std::string_view command);

}  // namespace shell::permissions
