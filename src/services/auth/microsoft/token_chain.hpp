#pragma once
// From a Microsoft access token to the Minecraft identity: Xbox Live, XSTS, the Minecraft login
// and the profile lookup, in this order.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace services::auth::microsoft {

struct XblXui {
  std::string uhs;
  static constexpr std::string_view json_name = "XblXui";
  static constexpr auto json_fields() { return std::tuple{json::field("uhs", &XblXui::uhs)}; }
};

struct XblClaims {
  std::vector<XblXui> xui;
  static constexpr std::string_view json_name = "XblClaims";
  static constexpr auto json_fields() { return std::tuple{json::field("xui", &XblClaims::xui)}; }
};

// The Xbox Live and the XSTS answers have the same shape.
struct XblResp {
  std::string token;
  XblClaims display_claims;
  static constexpr std::string_view json_name = "XblResp";
  static constexpr auto json_fields() {
    return std::tuple{json::field("Token", &XblResp::token),
                      json::field("DisplayClaims", &XblResp::display_claims)};
  }
};

struct McLoginResp {
  std::string access_token;
  std::uint64_t expires_in = 0;
  static constexpr std::string_view json_name = "McLoginResp";
  static constexpr auto json_fields() {
    return std::tuple{json::field("access_token", &McLoginResp::access_token),
                      json::field("expires_in", &McLoginResp::expires_in)};
  }
};

struct McProfile {
  std::string id;
  std::string name;
  static constexpr std::string_view json_name = "McProfile";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &McProfile::id), json::field("name", &McProfile::name)};
  }
};

struct MinecraftIdentity {
  std::string name;
  std::string id;
  std::string access_token;
};

// The request bodies, compact, keys in the services' order.
std::string xbl_request_body(std::string_view ms_access_token);
std::string xsts_request_body(std::string_view xbl_token);
std::string mc_login_request_body(std::string_view user_hash, std::string_view xsts_token);

// The profile lookup answers 404 for a Microsoft account that owns no Minecraft: Java Edition
// (or has not made its player yet); the chain then fails with this message.
inline constexpr std::string_view NO_MINECRAFT =
    "У этого аккаунта Microsoft нет Minecraft: Java Edition (игра не куплена или профиль игрока "
    "ещё не создан).";

std::expected<MinecraftIdentity, std::string> exchange_to_minecraft_token(
    const std::string& ms_access_token);

}  // namespace services::auth::microsoft
