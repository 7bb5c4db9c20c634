#pragma once
// The CurseForge browser's lists: one project's files, the categories of a content type, and
// the Minecraft release versions CurseForge knows.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "services/curseforge/results.hpp"

namespace services::curseforge {

// "neoforge" or else "forge", then "fabric", then "quilt", as found in the lower-cased name.
std::vector<std::string> loaders_from_filename(std::string_view file_name);
// Two or three dot-separated digit runs whose first reads as 1 or above 19.
bool is_minecraft_release_version(std::string_view version);

// "/mods/{id}/files?pageSize=50[&gameVersion=…[&modLoaderType=…]]".
std::string mod_files_path(std::uint32_t mod_id, std::string_view game_version,
                           std::string_view loader);

// Newest "fileDate" first; only the first page of 50 files.
std::expected<std::vector<CurseforgeFileHit>, std::string> curseforge_get_mod_files(
    std::uint32_t mod_id, std::string_view game_version, std::string_view loader);
std::expected<std::vector<CurseforgeCategoryHit>, std::string> curseforge_list_categories(
    std::string_view content_type);
std::expected<std::vector<std::string>, std::string> curseforge_list_minecraft_versions();

}  // namespace services::curseforge
