#pragma once
// The fingerprint CurseForge identifies files by: 32-bit MurmurHash2 (seed 1) over the content
// with tabs, line feeds, carriage returns and blanks left out; the lookup of fingerprints through
// the launcher's API server, and its answer, which the update check and the item names both read.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "infra/http.hpp"
#include "json/record.hpp"

namespace services::modrinth::updates {

std::int32_t curseforge_fingerprint(std::string_view bytes);
// The same of a file read in blocks, twice (the count of its bytes comes first), so a content
// file of any size is fingerprinted without being held; the error is the system's text.
std::expected<std::int32_t, std::string> curseforge_fingerprint_of_file(
    const std::filesystem::path& path);

inline constexpr int CURSEFORGE_GAME_ID = 432;

// The CurseForge proxy of the launcher's own API server: "{platform_api_base}/integrations/
// curseforge/v1". It holds the key; the program sends none.
std::string curseforge_proxy_base();
// "{proxy}/fingerprints/432".
std::string curseforge_fingerprints_url();

struct CurseforgeFingerprintRequest {
  std::vector<std::int32_t> fingerprints;

  static constexpr std::string_view json_name = "CurseforgeFingerprintRequest";
  static constexpr auto json_fields() {
    return std::tuple{json::field("fingerprints", &CurseforgeFingerprintRequest::fingerprints)};
  }
};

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

// One POST of the fingerprints to curseforge_fingerprints_url(), asking for JSON; any status is
// an answer, the error is the client's own text.
std::expected<infra::http::Response, std::string> post_curseforge_fingerprints(
    const std::vector<std::int32_t>& fingerprints);

}  // namespace services::modrinth::updates
