/*
 * Builds the authorize URL that opens a Microsoft sign-in and reads parameters back from the
 * redirect's query. pkce_challenge derives the value that generate_ms_oauth_url sends, so the
 * verifier itself stays out of the URL.
 */
#include "services/auth/microsoft/oauth_url.hpp"

#include <ranges>

#include "infra/api_base.hpp"
#include "infra/base64.hpp"
#include "infra/endpoints.hpp"
#include "infra/sha256.hpp"
#include "infra/utf8.hpp"
#include "services/auth/microsoft/ms_config.hpp"

namespace services::auth::microsoft {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the percent sign: for "%41" at i = 0, 2 < 3 holds and 4 * 16 + 1
    // = 65 gives "A". A cut or non-hex escape such as "%4" or "%zz" is kept as written.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

std::string pkce_challenge(std::string_view verifier) {
  const std::string hex = infra::sha256::hex_of(verifier);
  std::string digest;
  // Packs each pair of hex digits back into a byte, because PKCE encodes the 32 digest bytes and
  // not their 64 digits. Base64 makes 44 characters of them, 43 once the padding is gone.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    digest.push_back(static_cast<char>(hex_value(hex[i]) * 16 + hex_value(hex[i + 1])));
  std::string text = infra::base64::encode(digest);
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

std::string generate_ms_oauth_url(std::string_view state, std::string_view challenge) {
  using infra::api_base::percent_encode;
  return infra::endpoints::url(infra::endpoints::MS_LOGIN) +
         "/oauth20_authorize.srf?client_id=" + percent_encode(client_id()) +
         "&redirect_uri=" + percent_encode(REDIRECT_URI) +
         "&response_type=code&scope=" + percent_encode(SCOPE) + "&state=" + percent_encode(state) +
         "&code_challenge=" + percent_encode(challenge) +
         "&code_challenge_method=S256&prompt=select_account";
}

std::optional<std::string> parse_param(std::string_view query, std::string_view name) {
  for (auto part : query | std::views::split('&')) {
    const std::string_view pair(part.begin(), part.end());
    const auto eq = pair.find('=');
    if (eq == std::string_view::npos || pair.substr(0, eq) != name) continue;
    std::string value = percent_decode(pair.substr(eq + 1));
    // A value that is not UTF-8 is passed over, and the search goes on to a later pair of the same
    // name.
    if (infra::utf8::is_valid(value)) return value;
  }
  return std::nullopt;
}

}  // namespace services::auth::microsoft
