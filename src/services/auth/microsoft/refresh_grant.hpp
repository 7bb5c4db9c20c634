#pragma once
// Renewing the Microsoft tokens of a stored account with its refresh token.
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/auth/service_failure.hpp"

namespace services::auth::microsoft {

inline constexpr std::string_view NO_REFRESH_TOKEN =
    "Нет Microsoft refresh token. Войдите снова через Microsoft на вкладке Аккаунты.";

// The token endpoint refused the refresh token itself (OAuth's "invalid_grant": revoked, expired
// or its consent withdrawn): only a new sign-in helps, and the message says so first. A failure
// that the account's sign-in has ended starts with "Войдите снова"; any other (the network, the
// service's own trouble) does not.
inline constexpr std::string_view SIGN_IN_ENDED =
    "Войдите снова через Microsoft на вкладке Аккаунты: прежний вход Microsoft больше не действует "
    "(он отозван или истёк).";
bool sign_in_ended(std::string_view message);

// The refresh grant's form, in the token endpoint's order.
std::vector<std::pair<std::string, std::string>> refresh_grant_form(
    const std::string& refresh_token);

// The new Microsoft access token of the stored account `account_id`, already stored in that
// account (whether or not it is still the active one) together with a new refresh or ID token
// when the answer carries one. Out of reach without an answer or with one of the service's own
// trouble.
std::expected<std::string, ServiceFailure> refresh_ms_oauth_tokens(const std::string& account_id);

}  // namespace services::auth::microsoft
