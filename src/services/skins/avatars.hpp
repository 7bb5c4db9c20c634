#pragma once
// Player heads (64 x 64 PNG) cut from skins, and their day-long cache under cache/avatars/mc
// and cache/avatars/ely.
#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "services/skins/retry_fetch.hpp"

namespace services::skins {

inline constexpr std::chrono::seconds AVATAR_FRESH_FOR{86400};
// Skins wider or taller than this are refused before decoding.
inline constexpr std::uint32_t MAX_SKIN_SIDE = 4096;

// Face (8,8) with the hat layer (40,8) over it, each pixel scaled to an 8 x 8 block.
std::expected<std::string, std::string> render_skin_head_png(std::string_view skin_png);

// Trimmed, ASCII lower case, anything but letters, digits and "-" as one "_" per character.
std::string normalize_avatar_cache_key(std::string_view username);

// Both ensure the cache layout first.
std::expected<std::filesystem::path, std::string> mc_avatar_cache_file_path(std::string_view uuid);
std::expected<std::filesystem::path, std::string> avatar_cache_file_path(std::string_view username);

// Modified no more than a day ago, and not in the future.
bool is_cache_fresh(const std::filesystem::path& path);

// Drops the cached head of that profile; every failure is ignored.
void clear_mc_avatar_cache(std::string_view uuid);

// A data URL, or none; an error only when the cache path cannot be formed.
std::expected<std::optional<std::string>, std::string> get_mc_avatar(
    std::string_view uuid, const Wait& wait = sleep_wait());
std::expected<std::optional<std::string>, std::string> get_ely_avatar(std::string_view username);

}  // namespace services::skins
