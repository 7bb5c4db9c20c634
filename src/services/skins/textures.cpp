/*
 * Fetches skin and cape images and resolves player names to UUIDs over HTTP, giving back either
 * the result or a message. The Mojang path runs in stages: a UUID is normalised, its profile
 * fetched, the base64 property inside decoded into a textures map, and the skin or cape URL from
 * that map downloaded. A skin falls back to the render service when one of those stages fails; a
 * cape has no fallback. Ely.by and OptiFine images are addressed by username and share one helper.
 * No state is kept between calls, and the caller's Wait is handed down to the retrying fetches.
 */
#include "services/skins/textures.hpp"

#include <iostream>

#include "infra/api_base.hpp"
#include "infra/base64.hpp"
#include "infra/endpoints.hpp"
#include "infra/fill.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"

namespace services::skins {

// Messages with "{}" placeholders filled in order.
using infra::fill;
namespace {

namespace endpoints = infra::endpoints;

// Covers the profile and the texture download separately. A skin fetched the longest way may thus
// use 3 + 3 attempts at Mojang and then 2 at the render service, 8 in all.
constexpr std::uint32_t MOJANG_ATTEMPTS = 3;
constexpr std::uint32_t SECONDARY_ATTEMPTS = 2;
// A texture, a render; the session server's profile and the name lookups.
constexpr auto PICTURE = infra::body_bounds::Whole::picture;
constexpr auto PLAYER_PROFILE = infra::body_bounds::Whole::player_profile;

std::string host_of(std::string_view url) {
  if (auto scheme = url.find("://"); scheme != std::string_view::npos)
    url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (auto at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  // A bracketed IPv6 host has colons of its own, so it must be cut at the bracket before the port
  // search below: "[::1]:80" gives "[::1]".
  if (url.starts_with('[')) return std::string(url.substr(0, url.find(']') + 1));
  return std::string(url.substr(0, url.find(':')));
}

// Ely.by and OptiFine: one attempt, their own messages around `what` ("Ely skins", ...).
struct SiteMessages {
  std::string request_failed;  // "Ely request failed"
  std::string subject;         // "Ely skins", "OptiFine cape"
};

std::expected<std::string, std::string> fetch_site_png(const std::string& url,
                                                       const SiteMessages& m) {
  const auto client = TRY(fetch_client(SITE_USER_AGENT));
  GetOutcome got = get_once(client, url, PICTURE);
  // Without a sent request there is no status to judge, so this test comes before the status
  // checks.
  if (!got.sent) return std::unexpected(fill("{}: {}", m.request_failed, got.error));
  const std::string status = infra::http::status_text(got.status);
  // 204 lies inside the 2xx range accepted below, so it has to be caught first; otherwise an
  // answer without content would pass as an image.
  if (got.status == 204 || got.status == 404)
    return std::unexpected(fill("{} unavailable: HTTP {}", m.subject, status));
  if (got.status < 200 || got.status > 299)
    return std::unexpected(fill("{} bad response: HTTP {}", m.subject, status));
  // A good status can still come with a body that broke off. This is tested after the status, so
  // an error status is reported in preference to a read error.
  if (!got.error.empty())
    return std::unexpected(fill("Failed to read {} body: {}", m.subject, got.error));
  // The body is a member of a local, which a return does not move by itself; without the explicit
  // move the image would be copied.
  return std::move(got.body);
}

}  // namespace

std::expected<std::string, std::string> normalize_mc_uuid_cache_key(std::string_view uuid) {
  std::string key;
  // Hyphens are dropped wherever they stand, so the 36-character dashed form and the 32-character
  // plain form of one UUID give the same key.
  for (char c : infra::text::ascii_lower(infra::text::trim(uuid)))
    if (c != '-') key += c;
  const bool hex = key.find_first_not_of("0123456789abcdef") == std::string::npos;
  // The length test also refuses an empty key, which passes the hex test. Callers put the key into
  // URLs unencoded and rely on it holding nothing but hex digits.
  if (key.size() != 32 || !hex) return std::unexpected("Invalid Minecraft UUID");
  return key;
}

std::string render_label() { return host_of(endpoints::url(endpoints::SKIN_RENDER)) + " skin"; }

std::expected<std::string, std::string> download_texture_png(const std::string& url,
                                                             std::string_view kind,
                                                             const Wait& wait) {
  return http_get_bytes_with_retries(url, PICTURE, fill("Mojang {}", kind), MOJANG_ATTEMPTS, wait);
}

std::expected<McTexturesMap, std::string> fetch_mc_textures_map(std::string_view uuid,
                                                                const Wait& wait) {
  const std::string key = TRY(normalize_mc_uuid_cache_key(uuid));
  const std::string body = TRY(http_get_bytes_with_retries(
      endpoints::url(endpoints::MC_SESSION) + "/session/minecraft/profile/" + key, PLAYER_PROFILE,
      "Mojang profile", MOJANG_ATTEMPTS, wait));
  auto profile = json::read<McSessionProfile>(body);
  if (!profile) return std::unexpected("Failed to parse Mojang profile: " + profile.error());
  // Points into `profile`, which must stay alive and unchanged until the value has been decoded.
  // The first property of that name wins.
  const McSessionProperty* textures = nullptr;
  for (const auto& property : profile->properties) {
    if (property.name == "textures") {
      textures = &property;
      break;
    }
  }
  if (!textures) return std::unexpected("Mojang profile has no textures");
  auto decoded = infra::base64::decode(textures->value);
  if (!decoded) return std::unexpected("Failed to decode Mojang textures: " + decoded.error());
  auto payload = json::read<McTexturesPayload>(*decoded);
  if (!payload) return std::unexpected("Failed to parse Mojang textures JSON: " + payload.error());
  // A payload without textures is a success with an empty map. The skin and cape functions then
  // report which texture is missing.
  return payload->textures.value_or(McTexturesMap{});
}

std::expected<std::string, std::string> fetch_mc_skin_png_mojang(std::string_view uuid,
                                                                 const Wait& wait) {
  const McTexturesMap textures = TRY(fetch_mc_textures_map(uuid, wait));
  if (!textures.skin) return std::unexpected("Mojang profile has no skin texture");
  return download_texture_png(textures.skin->url, "skin", wait);
}

std::expected<std::string, std::string> fetch_render_skin_png(std::string_view uuid,
                                                              const Wait& wait) {
  // Normalised again because fetch_mc_skin_png hands over the caller's raw text. An invalid UUID
  // therefore fails on both roads before a request is built, and the caller sees "Invalid
  // Minecraft UUID".
  const std::string key = TRY(normalize_mc_uuid_cache_key(uuid));
  return http_get_bytes_with_retries(
      endpoints::url(endpoints::SKIN_RENDER) + "/full/512/" + key + ".png", PICTURE, render_label(),
      SECONDARY_ATTEMPTS, wait);
}

std::expected<std::string, std::string> fetch_mc_skin_png(std::string_view uuid, const Wait& wait) {
  auto mojang = fetch_mc_skin_png_mojang(uuid, wait);
  if (mojang) return mojang;
  std::cerr << fill("[skin] Mojang skin fetch failed for '{}': {}; trying {}\n", uuid,
                    mojang.error(), host_of(endpoints::url(endpoints::SKIN_RENDER)));
  // When both roads fail, the caller gets the render service's error; Mojang's is found only in
  // the log line above.
  return fetch_render_skin_png(uuid, wait);
}

std::expected<std::string, std::string> fetch_mc_cape_png(std::string_view uuid, const Wait& wait) {
  const McTexturesMap textures = TRY(fetch_mc_textures_map(uuid, wait));
  if (!textures.cape) return std::unexpected("Mojang profile has no cape texture");
  return download_texture_png(textures.cape->url, "cape", wait);
}

std::expected<std::string, std::string> resolve_mc_uuid_by_username(std::string_view name,
                                                                    const Wait& wait) {
  const std::string_view trimmed = infra::text::trim(name);
  // Refused before a URL is built, since both lookups end their path with the name.
  if (trimmed.empty()) return std::unexpected("Username is empty");
  const std::string encoded = infra::api_base::percent_encode(trimmed);
  auto services = fetch_with_retries(
      endpoints::url(endpoints::MC_SERVICES) + "/minecraft/profile/lookup/name/" + encoded,
      PLAYER_PROFILE, "Mojang username lookup", SECONDARY_ATTEMPTS, wait);
  // An answer from the services API is final: if it cannot be parsed, the lookup fails here
  // without trying the legacy API, which is kept for failed requests.
  if (services) {
    auto lookup = json::read<McUsernameLookup>(*services);
    if (!lookup)
      return std::unexpected("Failed to parse Mojang username lookup: " + lookup.error());
    return lookup->id;
  }
  std::cerr << fill(
      "[skin] Mojang services username lookup failed for '{}': {}; trying legacy API\n", trimmed,
      services.error().message);
  // A services lookup turned away for too many requests never said whether the player exists:
  // an empty legacy answer then says too little to call the name unknown.
  const bool turned_away = services.error().status == 429;
  // Shared by the three ways the legacy API can come back empty: status 204 or 404, a blank body,
  // and an empty list.
  const auto nobody = [&] {
    return std::unexpected(turned_away ? fill(TOO_MANY_LOOKUPS, trimmed)
                                       : fill(PLAYER_NOT_FOUND, trimmed));
  };
  auto legacy = fetch_with_retries(
      endpoints::url(endpoints::MOJANG_API) + "/users/profiles/minecraft/" + encoded,
      PLAYER_PROFILE, "Mojang legacy username lookup", SECONDARY_ATTEMPTS, wait);
  if (!legacy) {
    // The legacy API answers a name it does not know with 204 No Content (or 404).
    const int status = legacy.error().status;
    if (status == 204 || status == 404) return nobody();
    if (status == 429) return std::unexpected(fill(TOO_MANY_LOOKUPS, trimmed));
    return std::unexpected(std::move(legacy.error().message));
  }
  // A view into `legacy`, so that string has to outlive the parsing below.
  const std::string_view body = infra::text::trim(*legacy);
  if (body.empty()) return nobody();
  // The endpoint answers the one player it found; a list of players is still read, first first.
  if (!body.starts_with('[')) {
    auto lookup = json::read<McUsernameLookup>(std::string(body));
    if (!lookup)
      return std::unexpected("Failed to parse Mojang legacy username lookup: " + lookup.error());
    return lookup->id;
  }
  auto list = json::read<std::vector<McUsernameLookup>>(std::string(body));
  if (!list)
    return std::unexpected("Failed to parse Mojang legacy username lookup: " + list.error());
  if (list->empty()) return nobody();
  return list->front().id;
}

std::expected<std::string, std::string> fetch_ely_texture(std::string_view folder,
                                                          std::string_view username) {
  // Only the username is percent-encoded. `folder` goes into the path as written, so it must be a
  // plain path segment chosen by the caller.
  const std::string url = fill("{}/{}/{}.png", endpoints::url(endpoints::ELY_SKINS), folder,
                               infra::api_base::percent_encode(username));
  return fetch_site_png(url, {"Ely request failed", fill("Ely {}", folder)});
}

std::expected<std::string, std::string> fetch_optifine_cape(std::string_view username) {
  const std::string url = fill("{}/capes/{}.png", endpoints::url(endpoints::OPTIFINE),
                               infra::api_base::percent_encode(username));
  return fetch_site_png(url, {"OptiFine cape request failed", "OptiFine cape"});
}

}  // namespace services::skins
