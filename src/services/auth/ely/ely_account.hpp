#pragma once
// The Ely.by commands of the active account: password sign-in (with an optional one-time
// code), session check and renewal, sign-out.
#include <expected>
#include <optional>
#include <string>

#include "models/launcher_account.hpp"

namespace services::auth::ely {

inline constexpr std::string_view SESSION_EXPIRED = "Сессия истекла, войдите заново.";

std::expected<void, std::string> ely_login_with_password(const std::string& username,
                                                         const std::string& password,
                                                         const std::optional<std::string>& totp);

// Validates the profile's Ely.by access token and renews it through the launcher's API server
// when it is no longer valid; the profile is updated in place and stored. A renewal is stored
// only while the active account still holds the token that was checked.
std::expected<void, std::string> refresh_ely_session_internal(
    models::launcher_account::Profile& profile);
std::expected<void, std::string> refresh_ely_session();

// Invalidates the token (its outcome ignored) and removes the Ely.by identity.
std::expected<void, std::string> ely_logout();

}  // namespace services::auth::ely
