#pragma once
// Text put into the result pages the browser shows after a sign-in.
#include <string>
#include <string_view>

namespace services::auth {

// "&", "<", ">" and the double quote as entities; every other character, the apostrophe
// included, as it is.
std::string html_escape(std::string_view text);

}  // namespace services::auth
