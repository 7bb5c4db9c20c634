#pragma once
// The runtime manager's diagnostics: one line each on standard error.
#include <string_view>

namespace java_runtime {

// Writes "[Java] {text}" and a line break.
void log(std::string_view text);

}  // namespace java_runtime
