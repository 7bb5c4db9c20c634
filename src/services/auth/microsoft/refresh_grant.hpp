#pragma once
// Renewing the Microsoft tokens of a stored account with its refresh token.
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "services/auth/service_failure.hpp"

namespace services::auth::microsoft {

inline constexpr std::string_view NO_REFRESH_TOKEN =
    "Нет Microsoft refresh token. Войдите снова через Microsoft на вкладке Аккаунты.";

// The refresh grant's form, in the token endpoint's order.
std::vector<std::pair<std::string, std::string>> refresh_grant_form(
    const std::string& refresh_token);

// The new Microsoft access token of the stored account `account_id`, already stored in that
// account (whether or not it is still the active one) together with a new refresh or ID token
// when the answer carries one. Out of reach without an answer or with one of the service's own
// trouble.
std::expected<std::string, ServiceFailure> refresh_ms_oauth_tokens(const std::string& account_id);

}  // namespace services::auth::microsoft
