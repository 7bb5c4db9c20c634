#pragma once
// The fixed values of the Microsoft sign-in and its configured client id.
#include <cstdlib>
#include <string>
#include <string_view>

namespace services::auth::microsoft {

inline constexpr std::string_view REDIRECT_URI = "http://localhost:1420";
inline constexpr std::string_view SCOPE = "XboxLive.signin offline_access openid profile email";
inline constexpr std::string_view DEFAULT_CLIENT_ID = "00000000-0000-0000-0000-000000000000";

// QUARNEL_MS_CLIENT_ID when set and not empty, else the built-in public id.
inline std::string client_id() {
  const char* value = std::getenv("QUARNEL_MS_CLIENT_ID");
  return value && *value ? std::string(value) : std::string(DEFAULT_CLIENT_ID);
}

}  // namespace services::auth::microsoft
