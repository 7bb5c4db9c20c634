#pragma once
// The base URL of the launcher's own API server and its fetch-proxy URL form.
#include <string>
#include <string_view>

namespace infra::api_base {

inline constexpr std::string_view DEFAULT_PLATFORM_API_BASE = "https://api.quarnel.app";

// PLATFORM_API_BASE_URL, else VITE_API_BASE_URL, trimmed and without trailing "/"; the built-in
// base when neither gives a value. The .env files are loaded again on every call.
std::string platform_api_base();

// The URL that makes the API server fetch `url` for the program.
std::string platform_proxy_fetch_url(std::string_view url);

// Every byte of `text` except A-Z, a-z, 0-9 and "-._~" as "%XX" with upper-case digits.
std::string percent_encode(std::string_view text);

}  // namespace infra::api_base
