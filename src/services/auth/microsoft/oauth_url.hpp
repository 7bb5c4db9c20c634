#pragma once
// PKCE, the authorize URL and reading the redirect's query.
#include <optional>
#include <string>
#include <string_view>

namespace services::auth::microsoft {

// SHA-256 of the verifier in URL-safe Base64 without padding.
std::string pkce_challenge(std::string_view verifier);

std::string generate_ms_oauth_url(std::string_view state, std::string_view challenge);

// The decoded value of the first pair named `name` that decodes to valid UTF-8; "+" stays.
std::optional<std::string> parse_param(std::string_view query, std::string_view name);

}  // namespace services::auth::microsoft
