#pragma once
// The service lookups of the item metadata: Modrinth project titles and icons, and CurseForge
// files by fingerprint with their mods' names and logos (through the launcher's API server).
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "infra/http.hpp"
#include "json/record.hpp"
#include "models/curseforge_api.hpp"

namespace services::modrinth::content_metadata {

struct ModrinthProjectBrief {
  std::string id;
  std::string title;
  std::optional<std::string> icon_url;

  static constexpr std::string_view json_name = "ModrinthProjectBrief";
  static constexpr auto json_fields() {
    using P = ModrinthProjectBrief;
    return std::tuple{json::field("id", &P::id), json::field("title", &P::title),
                      json::field("icon_url", &P::icon_url)};
  }
};

struct CfModBrief {
  std::uint32_t id = 0;
  std::string name;
  std::optional<models::curseforge::CfLogo> logo;

  static constexpr std::string_view json_name = "CfModBrief";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &CfModBrief::id), json::field("name", &CfModBrief::name),
                      json::field("logo", &CfModBrief::logo)};
  }
};

struct CfModName {
  std::string name;
  std::optional<std::string> icon_url;  // the logo's thumbnail, else the logo itself
};

// Project ids go 100 per GET "/projects?ids=[...]"; the first failing chunk fails the fetch.
std::expected<std::map<std::string, ModrinthProjectBrief>, std::string> fetch_modrinth_projects(
    const infra::http::Client& client, const std::vector<std::string>& project_ids);

// Display name → CurseForge mod id, paired by the matched file's name. A status outside 2xx is
// no match at all; a read, transport or parse failure fails.
std::expected<std::map<std::string, std::uint32_t>, std::string> curseforge_lookup_filenames(
    const std::filesystem::path& folder, const std::vector<std::string>& names);

// Mod id → name and icon; a status outside 2xx is an empty answer.
std::expected<std::map<std::uint32_t, CfModName>, std::string> fetch_curseforge_mods(
    const std::vector<std::uint32_t>& mod_ids);

}  // namespace services::modrinth::content_metadata
