#pragma once
// The fixed values of the Ely.by browser sign-in and its configured client id.
#include <string>
#include <string_view>

#include "env/overlay.hpp"

namespace services::auth::ely {

inline constexpr std::string_view SCOPE = "minecraft_server_session account_info offline_access";
inline constexpr std::string_view DEFAULT_CLIENT_ID = "quarnel4";

// QUARNEL_ELY_CLIENT_ID when set and not empty, else the built-in public id.
inline std::string client_id() {
  auto value = env::get("QUARNEL_ELY_CLIENT_ID");
  return value && !value->empty() ? *value : std::string(DEFAULT_CLIENT_ID);
}

}  // namespace services::auth::ely
