#pragma once
// The result pages the browser shows after a Microsoft redirect.
#include <string>

#include "services/auth/microsoft/oauth_session.hpp"

namespace services::auth::ms_redirect {

std::string success_html(microsoft::RedirectLanguage language);
std::string error_html(microsoft::RedirectLanguage language);

}  // namespace services::auth::ms_redirect
