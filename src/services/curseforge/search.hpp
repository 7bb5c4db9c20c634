#pragma once
// Searching CurseForge projects and reading one project's page through the API proxy.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "services/curseforge/results.hpp"

namespace services::curseforge {

inline constexpr std::uint32_t MINECRAFT_GAME_ID = 432;

// mod 6, resourcepack 12, shader 6552, modpack 4471; exact and case-sensitive.
std::expected<std::uint32_t, std::string> class_id_for_content_type(std::string_view content_type);

// forge 1, fabric 4, quilt 5, neoforge 6; anything else none.
std::optional<std::uint32_t> mod_loader_code(std::string_view loader);

struct SearchRequest {
  std::string content_type;
  std::string search_filter;
  std::string game_version;
  std::string loader;
  std::uint32_t index = 0;
  std::uint32_t page_size = 0;
  std::optional<std::uint8_t> sort_field;
  std::optional<std::uint32_t> category_id;
};

// "/mods/search?…" with the query keys in their fixed order.
std::expected<std::string, std::string> search_path(const SearchRequest& request);

std::expected<CurseforgeSearchResult, std::string> curseforge_search_mods(
    const SearchRequest& request);
std::expected<CurseforgeModDetails, std::string> curseforge_get_mod(std::uint32_t mod_id);

}  // namespace services::curseforge
