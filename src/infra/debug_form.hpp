#pragma once
// The debug forms that diagnostics print values in:
// Some("text") / None for an optional text, ["a", "b"] for a list.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace infra::debug_form {

// The text in double quotes; quotes, backslashes and control characters escaped.
std::string debug_quoted(std::string_view text);
std::string debug_optional(const std::optional<std::string>& text);
std::string debug_list(const std::vector<std::string>& items);

}  // namespace infra::debug_form
