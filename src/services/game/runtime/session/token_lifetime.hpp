#pragma once
// How long a stored Minecraft access token is still good for, read from the token itself: the
// Minecraft services hand out JWTs whose claims carry their expiry ("exp", in seconds since
// the epoch). A session that still has a while to live starts the game with no request at all.
#include <chrono>
#include <optional>
#include <string_view>

namespace services::game::runtime::session {

// A stored session is used as it is while it lives at least this much longer; past that it is
// renewed first, so that it does not run out while the game is being played.
inline constexpr std::chrono::hours SESSION_RENEWAL_MARGIN{1};

// The expiry a JWT names; none for a token that is no JWT or names none.
std::optional<std::chrono::system_clock::time_point> token_expiry(std::string_view token);

// Whether the token names an expiry at least SESSION_RENEWAL_MARGIN after `now`.
bool lasts_beyond_margin(std::string_view token, std::chrono::system_clock::time_point now);

}  // namespace services::game::runtime::session
