#pragma once
// Percent-encoding as URL query values take it. Here, below the infra layer, so that the
// diagnostics writer masks a secret in the form a URL or a form gives it with the same rule.
#include <string>
#include <string_view>

namespace platform {

// Every byte of `text` except A-Z, a-z, 0-9 and "-._~" as "%XX" with upper-case digits.
std::string percent_encode(std::string_view text);

}  // namespace platform
