#pragma once
// The user's JVM option text as the settings screens let it be typed: options separated by white
// space or line breaks, and lines whose first non-blank character is "#" kept as notes to self.
// One splitter for the launch (the instance's options and the launcher's) and for the check.
#include <string_view>
#include <vector>

namespace services::java::option_text {

// The options in order, as views into `text`; comment lines give none.
std::vector<std::string_view> split_jvm_options(std::string_view text);

}  // namespace services::java::option_text
