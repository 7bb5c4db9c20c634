#pragma once
// Linking the active game account's identity (Minecraft or Ely.by) to the platform account:
// the request carries that account's token, so it is sent from here and the page, which runs
// the platform session, only ever learns the server's answer.
#include <expected>
#include <string>
#include <string_view>

#include "json/record.hpp"

namespace services::auth {

// The API server's answer as it came: the page reads it as the answer of its own request.
struct IdentityLinkAnswer {
  int status = 0;
  std::string body;

  static constexpr std::string_view json_name = "IdentityLinkAnswer";
  static constexpr auto json_fields() {
    using A = IdentityLinkAnswer;
    return std::tuple{json::field("status", &A::status), json::field("body", &A::body)};
  }
};

// POST /identities/link for `provider` ("minecraft" or "ely") with the platform session's
// stored access token; the identity and its tokens are the active account's, read from the
// accounts store now. Fails when the account holds no such identity or no such token.
std::expected<IdentityLinkAnswer, std::string> link_platform_identity(std::string_view provider);

}  // namespace services::auth
