#include "shell/config.hpp"

#include <initializer_list>
#include <optional>

#include "app/application_id.hpp"
#include "infra/api_base.hpp"
#include "infra/endpoints.hpp"
#include "shell/url_scope.hpp"

namespace shell::config {
namespace {

// "https://host" of a built-in default address (its path and port dropped).
std::string origin_host(std::string_view url) {
  const auto scheme_end = url.find("://");
  const auto host_start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
  const auto host_end = url.find_first_of(":/", host_start);
  return std::string(url.substr(host_start, host_end - host_start));
}

const std::string API_HOST = origin_host(infra::api_base::DEFAULT_PLATFORM_API_BASE);
constexpr std::string_view CODE_HOST = "github.com";
constexpr std::string_view REPOSITORY = "https://github.com/quarnel/quarnel";

// Joins pieces with += (g++ 12 warns falsely on chains of operator+ over temporaries).
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) out += p;
  return out;
}

std::string join(const std::vector<std::string>& sources) {
  std::string out;
  for (const auto& s : sources) {
    if (!out.empty()) out += ' ';
    out += s;
  }
  return out;
}

// The configured API server (PLATFORM_API_BASE_URL or VITE_API_BASE_URL, as it is now) when it
// is another http(s) server than the built-in one: "scheme://host[:port]" and its path.
struct ConfiguredApi {
  std::string origin;
  std::string ws_origin;
  std::string path;
};

std::optional<ConfiguredApi> configured_api() {
  const std::string base = infra::api_base::platform_api_base();
  if (base == infra::api_base::DEFAULT_PLATFORM_API_BASE) return std::nullopt;
  const auto url = url_scope::parse_http_url(base);
  if (!url) return std::nullopt;
  const std::string port = url->port ? ":" + std::to_string(*url->port) : "";
  const bool secure = url->scheme == "https";
  ConfiguredApi api{url->scheme + "://" + url->host + port,
                    std::string(secure ? "wss://" : "ws://") + url->host + port, url->path};
  while (!api.path.empty() && api.path.back() == '/') api.path.pop_back();
  return api;
}

// "http://host[:port]" of an endpoint configured on plain http; none for the built-in address and
// for https ones, which the policy admits anyway.
std::optional<std::string> configured_http_origin(const infra::endpoints::Endpoint& endpoint) {
  const std::string value = infra::endpoints::url(endpoint);
  if (value == endpoint.default_url) return std::nullopt;
  const auto url = url_scope::parse_http_url(value);
  if (!url || url->scheme != "http") return std::nullopt;
  return url->scheme + "://" + url->host + (url->port ? ":" + std::to_string(*url->port) : "");
}

std::string build_policy(const std::optional<ConfiguredApi>& api) {
  namespace ep = infra::endpoints;
  std::vector<std::string> connect = {
      "'self'",
      cat({"https://", API_HOST}),
      cat({"wss://", API_HOST}),
      cat({"https://", origin_host(ep::MODRINTH_API.default_url)}),
      cat({"https://", origin_host(ep::ELY_ACCOUNT.default_url)}),
      cat({"https://", origin_host(ep::ELY_AUTH.default_url)}),
      cat({"https://", origin_host(ep::ELY_SKINS.default_url)}),
      cat({"https://", origin_host(ep::SKIN_RENDER.default_url)}),
      cat({"https://", origin_host(ep::NEWS_FEED.default_url)}),
      cat({"https://", origin_host(ep::NEWS_MIRROR.default_url)}),
      cat({"https://", origin_host(ep::FORGE_MIRROR.default_url)}),
      cat({"https://", CODE_HOST}),
      "http://localhost:*",
      "http://127.0.0.1:*",
      "ws://localhost:*",
      "ws://127.0.0.1:*",
  };
  if (api) {
    connect.push_back(api->origin);
    connect.push_back(api->ws_origin);
  }
  std::vector<std::string> images = {"'self'", "https:", "asset:", "http://asset.localhost",
                                     "data:",  "blob:"};
  // The services whose answers name pictures (project icons and galleries, banner artwork) serve
  // them from their own origin too; one configured on plain http (a local mirror) must show them.
  for (const auto& ep : {ep::MODRINTH_API, ep::NEWS_FEED, ep::NEWS_MIRROR})
    if (auto origin = configured_http_origin(ep)) images.push_back(*origin);
  return cat({"default-src 'self'; connect-src ", join(connect), "; img-src ", join(images),
              "; media-src ", join(images), "; style-src 'self' 'unsafe-inline'"});
}

}  // namespace

const Identity& identity() {
  static const Identity value{
      .product_name = "Quarnel",
      .version = QUARNEL_APP_VERSION,
      .identifier = app::application_id::identifier,
      .package_name = "quarnelapp",
      .authors = "Quarnel",
      .description =
          "An optimized Minecraft launcher for creating modpacks, downloading mods directly, and "
          "launching the game with custom settings.",
  };
  return value;
}

const WindowConfig& main_window() {
  static const WindowConfig value{
      .label = "main",
      .page = "/index.html",
      .title = "Quarnel",
      .width = 1280,
      .height = 720,
      // The smallest window whose screens still show their main controls (the play screen's
      // launch controls and console among them).
      .min_width = 640,
      .min_height = 480,
      .decorations = false,
  };
  return value;
}

std::string content_security_policy() { return build_policy(configured_api()); }

std::vector<std::string> http_scope() {
  std::vector<std::string> value = {
      cat({"https://", API_HOST, "/**"}),
      "http://127.0.0.1:*/**",
      "http://localhost:*/**",
  };
  if (const auto api = configured_api()) value.push_back(cat({api->origin, api->path, "/**"}));
  return value;
}

const std::vector<std::string>& opener_scope() {
  static const std::vector<std::string> value = {"mailto:*", "tel:*", "http://*", "https://*"};
  return value;
}

Updater build_updater() {
  Updater value;
  value.endpoints.push_back(std::string(infra::endpoints::UPDATER.default_url));
  value.endpoints.push_back(cat({"https://", API_HOST, "/releases/latest.json"}));
  // The release signing key of this deployment (a minisign public key file, Base64).
  value.pubkey =
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDRBMzNGQjBFNjY0QTgyQTcKUldTbmdrcG1Edn"
      "N6U2pSdkpQbHVHZlV0dDhKWmZFMG1iNXZ4UU1pZjVLdC9aR0JjdFN2eTQ2Y1gK";
  value.download_page = cat({REPOSITORY, "/releases/latest"});
  return value;
}

const Updater& updater() {
  static const Updater value = build_updater();
  return value;
}

}  // namespace shell::config
