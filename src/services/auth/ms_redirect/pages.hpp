#pragma once
// The result pages the browser shows after a Microsoft redirect.
#include <string>
#include <string_view>

#include "services/auth/microsoft/oauth_session.hpp"

namespace services::auth::ms_redirect {

std::string success_html(microsoft::RedirectLanguage language);
// A request that ends no sign-in (a stray one, or another page's state).
std::string error_html(microsoft::RedirectLanguage language);
// The sign-in this browser came back from did not end in an account: `reason` (the launcher's
// message, shown escaped) says why; the user's own "no" at Microsoft, and an account without the
// game, are said in the page's language.
enum class Failure { declined, no_minecraft, other };
std::string failure_html(microsoft::RedirectLanguage language, Failure failure,
                         std::string_view reason);

}  // namespace services::auth::ms_redirect
