#pragma once
// The Ely.by commands of the active account: password sign-in (with an optional one-time
// code), session check and renewal, sign-out.
#include <expected>
#include <optional>
#include <string>

#include "services/auth/service_failure.hpp"
#include "services/game/accounts/active_profile.hpp"

namespace services::auth::ely {

inline constexpr std::string_view SESSION_EXPIRED = "Сессия истекла, войдите заново.";

std::expected<void, std::string> ely_login_with_password(const std::string& username,
                                                         const std::string& password,
                                                         const std::optional<std::string>& totp);

// Validates the account's Ely.by access token and renews it through the launcher's API server
// when it is no longer valid; the account is updated in place and stored by its id, whichever
// account is active by then, while it still holds the token that was checked. A check or a
// renewal that found its server out of reach leaves the account as it was.
std::expected<void, ServiceFailure> refresh_ely_session_internal(
    services::game::accounts::ActiveAccount& account);
std::expected<void, std::string> refresh_ely_session();

// Invalidates the token (its outcome ignored) unless another stored account holds it too, and
// removes the Ely.by identity from the account that was active when the sign-out began.
std::expected<void, std::string> ely_logout();

}  // namespace services::auth::ely
