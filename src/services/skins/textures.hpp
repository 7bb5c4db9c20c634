#pragma once
// Players' skin and cape PNGs from the Mojang session server and texture host (with a render
// service behind the skins), Ely.by and OptiFine, and the player-name lookups.
#include <expected>
#include <string>
#include <string_view>

#include "services/skins/retry_fetch.hpp"
#include "services/skins/texture_records.hpp"

namespace services::skins {

inline constexpr std::string_view SITE_USER_AGENT = "quarnelapp/2.0";

// Trimmed, ASCII lower case, without "-": exactly 32 hex digits, else "Invalid Minecraft UUID".
std::expected<std::string, std::string> normalize_mc_uuid_cache_key(std::string_view uuid);

// "{host} skin": the render service's label in its messages and in the fallback line.
std::string render_label();

// `kind` is "skin", "cape" or "texture" (label "Mojang {kind}").
std::expected<std::string, std::string> download_texture_png(const std::string& url,
                                                             std::string_view kind,
                                                             const Wait& wait = sleep_wait());
std::expected<McTexturesMap, std::string> fetch_mc_textures_map(std::string_view uuid,
                                                                const Wait& wait = sleep_wait());
std::expected<std::string, std::string> fetch_mc_skin_png_mojang(std::string_view uuid,
                                                                 const Wait& wait = sleep_wait());
std::expected<std::string, std::string> fetch_render_skin_png(std::string_view uuid,
                                                              const Wait& wait = sleep_wait());
// The Mojang road, then the render service; a failed Mojang road is only logged.
std::expected<std::string, std::string> fetch_mc_skin_png(std::string_view uuid,
                                                          const Wait& wait = sleep_wait());
std::expected<std::string, std::string> fetch_mc_cape_png(std::string_view uuid,
                                                          const Wait& wait = sleep_wait());
// The failures of a name lookup that found no player ({} the name): none is known by that
// name, or the services turned the lookup away for too many requests before telling.
inline constexpr std::string_view PLAYER_NOT_FOUND = "Player '{}' was not found";
inline constexpr std::string_view TOO_MANY_LOOKUPS =
    "Too many requests to look up '{}': try again later";

// The UUID as the lookup service wrote it: the Minecraft services API, then the legacy API.
std::expected<std::string, std::string> resolve_mc_uuid_by_username(
    std::string_view name, const Wait& wait = sleep_wait());

// `folder` is "skins" or "cloaks"; one attempt.
std::expected<std::string, std::string> fetch_ely_texture(std::string_view folder,
                                                          std::string_view username);
std::expected<std::string, std::string> fetch_optifine_cape(std::string_view username);

}  // namespace services::skins
