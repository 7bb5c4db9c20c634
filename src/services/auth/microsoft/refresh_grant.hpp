#pragma once
// Renewing the Microsoft tokens of the active account with its refresh token.
#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace services::auth::microsoft {

inline constexpr std::string_view NO_REFRESH_TOKEN =
    "Нет Microsoft refresh token. Войдите снова через Microsoft на вкладке Аккаунты.";

// The refresh grant's form, in the token endpoint's order.
std::vector<std::pair<std::string, std::string>> refresh_grant_form(
    const std::string& refresh_token);

// The new Microsoft access token, already stored in the active account together with a new
// refresh or ID token when the answer carries one.
std::expected<std::string, std::string> refresh_ms_oauth_tokens();

}  // namespace services::auth::microsoft
