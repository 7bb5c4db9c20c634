#pragma once
// The two tokens of the launcher's own API account (the page's platform sign-in), kept as two
// items of the credential store the game accounts use. The page reads them once at start and
// writes or removes them on every sign-in, refresh and sign-out.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "json/record.hpp"

namespace services::game::accounts {

inline constexpr std::string_view PLATFORM_ACCESS_TOKEN_ITEM = "quarnelapp:api_access_token_v1";
inline constexpr std::string_view PLATFORM_REFRESH_TOKEN_ITEM = "quarnelapp:api_refresh_token_v1";

struct PlatformTokens {
  std::optional<std::string> access_token;
  std::optional<std::string> refresh_token;

  static constexpr std::string_view json_name = "PlatformTokens";
  static constexpr auto json_fields() {
    return std::tuple{json::field("access_token", &PlatformTokens::access_token),
                      json::field("refresh_token", &PlatformTokens::refresh_token)};
  }
};

// Both items as stored; an absent item has no value.
std::expected<PlatformTokens, std::string> read_platform_tokens();
// Writes the access token, then the refresh token; neither may be empty.
std::expected<void, std::string> write_platform_tokens(std::string_view access_token,
                                                       std::string_view refresh_token);
// Removes both items; absent ones are already gone.
std::expected<void, std::string> remove_platform_tokens();

}  // namespace services::game::accounts
