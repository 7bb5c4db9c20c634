#pragma once
// The fixed values of the Microsoft sign-in and its configured client id.
#include <string>
#include <string_view>

#include "env/overlay.hpp"

namespace services::auth::microsoft {

inline constexpr std::string_view REDIRECT_URI = "http://localhost:1420";
inline constexpr std::string_view SCOPE = "XboxLive.signin offline_access openid profile email";
inline constexpr std::string_view DEFAULT_CLIENT_ID = "00000000-0000-0000-0000-000000000000";

// QUARNEL_MS_CLIENT_ID when set and not empty, else the built-in public id.
inline std::string client_id() {
  auto value = env::get("QUARNEL_MS_CLIENT_ID");
  return value && !value->empty() ? *value : std::string(DEFAULT_CLIENT_ID);
}

}  // namespace services::auth::microsoft
