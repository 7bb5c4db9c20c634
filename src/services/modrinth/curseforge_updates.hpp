#pragma once
// The CurseForge half of the content checks: every file of a folder is fingerprinted, the
// fingerprints go to the CurseForge proxy in one request, and its exact matches become update
// offers and incompatible items.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"
#include "services/modrinth/types.hpp"
#include "services/modrinth/version_lookup.hpp"

namespace services::modrinth::updates {

struct CfFileHash {
  std::string value;
  std::uint32_t algo = 0;  // 1 is SHA-1

  static constexpr std::string_view json_name = "CfFileHash";
  static constexpr auto json_fields() {
    return std::tuple{json::field("value", &CfFileHash::value),
                      json::field("algo", &CfFileHash::algo)};
  }
};

struct CfFingerprintFile {
  std::uint32_t id = 0;
  std::uint32_t mod_id = 0;
  std::string display_name;
  std::string file_name;
  std::optional<std::string> download_url;
  std::vector<CfFileHash> hashes;
  std::vector<std::string> game_versions;  // game versions and loader names mixed

  static constexpr std::string_view json_name = "CfFingerprintFile";
  static constexpr auto json_fields() {
    using F = CfFingerprintFile;
    return std::tuple{json::field("id", &F::id),
                      json::field("modId", &F::mod_id),
                      json::defaulted("displayName", &F::display_name),
                      json::defaulted("fileName", &F::file_name),
                      json::field("downloadUrl", &F::download_url),
                      json::defaulted("hashes", &F::hashes),
                      json::defaulted("gameVersions", &F::game_versions)};
  }
};

struct CfFingerprintExactMatch {
  std::int32_t id = 0;  // the fingerprint that matched
  CfFingerprintFile file;
  std::vector<CfFingerprintFile> latest_files;

  static constexpr std::string_view json_name = "CfFingerprintExactMatch";
  static constexpr auto json_fields() {
    using M = CfFingerprintExactMatch;
    return std::tuple{json::defaulted("id", &M::id), json::field("file", &M::file),
                      json::defaulted("latestFiles", &M::latest_files)};
  }
};

struct CfFingerprintResponseData {
  std::vector<CfFingerprintExactMatch> exact_matches;

  static constexpr std::string_view json_name = "CfFingerprintResponseData";
  static constexpr auto json_fields() {
    return std::tuple{json::defaulted("exactMatches", &CfFingerprintResponseData::exact_matches)};
  }
};

struct CfFingerprintResponse {
  CfFingerprintResponseData data;

  static constexpr std::string_view json_name = "CfFingerprintResponse";
  static constexpr auto json_fields() {
    return std::tuple{json::field("data", &CfFingerprintResponse::data)};
  }
};

struct CfScanResult {
  std::vector<types::ProfileContentUpdate> updates;
  std::vector<types::ProfileIncompatibleContent> incompatible;
};

std::expected<CfScanResult, std::string> check_curseforge_content(
    const std::filesystem::path& folder, std::string_view game_version, std::string_view loader,
    const EnabledMap& enabled);

// Whether a CurseForge file fits the loader, by its loader tags or else by its file name.
bool cf_file_supports_loader(const std::vector<std::string>& game_versions,
                             std::string_view file_name, std::string_view loader);

// The first latest file that is another file, downloadable, for the game version and loader.
std::optional<CfFingerprintFile> pick_cf_latest_for_target(const CfFingerprintExactMatch& match,
                                                           std::string_view game_version,
                                                           std::string_view loader);

// The first SHA-1 entry, trimmed and lower-cased; none when it is missing or blank.
std::optional<std::string> cf_sha1_hex_from_hashes(const std::vector<CfFileHash>& hashes);

}  // namespace services::modrinth::updates
