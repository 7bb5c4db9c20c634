#pragma once
// Modules that ship beside the executable and are loaded only when first needed, so that a start
// of the program does not map the libraries behind them.
#include <expected>
#include <string>

namespace platform {

// Opens `file` from the executable's own folder and finds its entry point `entry`. `what` names
// the facility in the messages. The module stays loaded for the process's life.
std::expected<void*, std::string> load_module_entry(const std::string& what, const char* file,
                                                    const char* entry);

}  // namespace platform
