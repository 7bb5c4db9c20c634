#pragma once
// The end of a Microsoft browser sign-in (code for tokens, the Minecraft identity, storing the
// account, "ms-login-complete") and the Microsoft sign-out.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/event_sink.hpp"
#include "json/record.hpp"

namespace services::auth::microsoft {

struct MsTokenResponse {
  std::string access_token;
  std::optional<std::string> refresh_token;
  std::optional<std::string> id_token;
  std::optional<std::string> token_type;
  std::optional<std::uint64_t> expires_in;

  static constexpr std::string_view json_name = "MsTokenResponse";
  static constexpr auto json_fields() {
    using R = MsTokenResponse;
    return std::tuple{
        json::field("access_token", &R::access_token),
        json::field("refresh_token", &R::refresh_token), json::field("id_token", &R::id_token),
        json::field("token_type", &R::token_type), json::field("expires_in", &R::expires_in)};
  }
};

// MS_CLIENT_SECRET as read, when set and not blank; read anew for every request.
std::optional<std::string> client_secret();

// The authorization-code grant's form, in the token endpoint's order.
std::vector<std::pair<std::string, std::string>> code_grant_form(const std::string& code,
                                                                 const std::string& verifier);

std::expected<MsTokenResponse, std::string> exchange_code(const std::string& code,
                                                          const std::string& verifier);

// Trades the code for Microsoft tokens, runs the chain to the Minecraft player and stores that
// player as a Microsoft account of its own (matched by its Minecraft id, else new), which becomes
// the active one, then "ms-login-complete". A failure of any step stores nothing and is answered;
// the listener tells the page and the browser.
std::expected<void, std::string> handle_callback_internal(app::EventSink& events,
                                                          const std::string& code,
                                                          const std::string& verifier);

// Removes the Microsoft and Minecraft identity from the active account; no request is sent.
std::expected<void, std::string> ms_logout();

}  // namespace services::auth::microsoft
