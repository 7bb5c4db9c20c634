#pragma once
// Full Unicode lower-case mapping of UTF-8 text (ß stays, İ becomes i̇, final sigma is kept).
#include <string>
#include <string_view>

namespace infra::unicode_case {

// Ill-formed sequences come out as U+FFFD.
std::string to_lower(std::string_view text);

}  // namespace infra::unicode_case
