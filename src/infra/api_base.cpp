/*
 * Works out the API server's base URL from the environment overlay, reloading the .env files
 * first, and builds the proxy's fetch URL on top of it.
 */
#include "infra/api_base.hpp"

#include <optional>

#include "env/files.hpp"
#include "env/overlay.hpp"
#include "infra/text.hpp"
#include "infra/utf8.hpp"
#include "platform/percent_encoding.hpp"

namespace infra::api_base {
namespace {

std::optional<std::string> configured_base() {
  auto value = env::get("PLATFORM_API_BASE_URL");
  if (!value || !utf8::is_valid(*value)) value = env::get("VITE_API_BASE_URL");
  if (!value) return std::nullopt;
  std::string_view base = text::trim(*value);
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  if (base.empty()) return std::nullopt;
  return std::string(base);
}

}  // namespace

std::string platform_api_base() {
  env::load_dotenv_files();
  return configured_base().value_or(std::string(DEFAULT_PLATFORM_API_BASE));
}

std::string percent_encode(std::string_view text) { return platform::percent_encode(text); }

std::string platform_proxy_fetch_url(std::string_view url) {
  // Encoding keeps the target's own "?" and "&" inside the one parameter: `a?b=1` is sent as
  // `a%3Fb%3D1`.
  return platform_api_base() + "/integrations/proxy/fetch?url=" + percent_encode(url);
}

}  // namespace infra::api_base
