#pragma once
// The fixed values of the Ely.by browser sign-in and its configured client id.
#include <cstdlib>
#include <string>
#include <string_view>

namespace services::auth::ely {

inline constexpr std::string_view SCOPE = "minecraft_server_session account_info offline_access";
inline constexpr std::string_view DEFAULT_CLIENT_ID = "quarnel4";

// QUARNEL_ELY_CLIENT_ID when set and not empty, else the built-in public id.
inline std::string client_id() {
  const char* value = std::getenv("QUARNEL_ELY_CLIENT_ID");
  return value && *value ? std::string(value) : std::string(DEFAULT_CLIENT_ID);
}

}  // namespace services::auth::ely
