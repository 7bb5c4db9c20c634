#pragma once
// The Ely.by token exchange through the launcher's own API server (which holds the client
// credentials), and Ely.by's account information.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"
#include "services/auth/service_failure.hpp"

namespace services::auth::ely {

inline constexpr std::string_view REDIRECT_URI = "http://localhost:25568/callback";

struct OAuth2TokenResponse {
  std::string access_token;
  std::optional<std::string> refresh_token;
  std::string token_type;
  std::uint64_t expires_in = 0;

  static constexpr std::string_view json_name = "OAuth2TokenResponse";
  static constexpr auto json_fields() {
    using R = OAuth2TokenResponse;
    return std::tuple{json::field("access_token", &R::access_token),
                      json::field("refresh_token", &R::refresh_token),
                      json::field("token_type", &R::token_type),
                      json::field("expires_in", &R::expires_in)};
  }
};

struct AccountInfo {
  std::uint64_t id = 0;
  std::string uuid;
  std::string username;
  std::optional<std::string> email;
  std::optional<std::string> preferred_language;

  static constexpr std::string_view json_name = "AccountInfo";
  static constexpr auto json_fields() {
    using A = AccountInfo;
    return std::tuple{json::field("id", &A::id), json::field("uuid", &A::uuid),
                      json::field("username", &A::username), json::field("email", &A::email),
                      json::field("preferredLanguage", &A::preferred_language)};
  }
};

// The request body: keys in lexicographic order, `code` and `refresh_token` only when given.
std::string token_request_body(std::string_view grant_type, const std::optional<std::string>& code,
                               const std::optional<std::string>& refresh_token);

// POST {api base}/integrations/ely/oauth/token; out of reach without an answer or with one of
// the server's own trouble.
std::expected<OAuth2TokenResponse, ServiceFailure> oauth2_token_request(
    std::string_view grant_type, const std::optional<std::string>& code,
    const std::optional<std::string>& refresh_token);

std::expected<OAuth2TokenResponse, std::string> exchange_code_for_token(const std::string& code);

// GET {Ely.by account service}/api/account/v1/info with the token as bearer.
std::expected<AccountInfo, std::string> fetch_account_info(const std::string& access_token);

}  // namespace services::auth::ely
