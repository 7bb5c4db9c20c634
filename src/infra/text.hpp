#pragma once
// Small text helpers shared by the launcher's modules.
#include <string_view>

namespace infra::text {

// The text without Unicode white space (the White_Space property) at either end. Ill-formed
// UTF-8 is never white space, so it stays.
std::string_view trim(std::string_view text);

}  // namespace infra::text
