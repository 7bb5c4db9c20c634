#pragma once
// Modrinth's lookups by file hash: POST "version_files" (which version holds this exact file) and
// POST "version_files/update" (the newest fitting version of the same project).
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "infra/http.hpp"
#include "json/record.hpp"
#include "services/modrinth/types.hpp"

namespace services::modrinth::version_files {

// The body of both lookups. The full form always carries all four keys (lists may be empty);
// the short form leaves `loaders` and `game_versions` out.
struct VersionFilesRequest {
  std::vector<std::string> hashes{};
  std::string algorithm = "sha1";
  std::optional<std::vector<std::string>> loaders{};
  std::optional<std::vector<std::string>> game_versions{};

  static constexpr std::string_view json_name = "VersionFilesRequest";
  static constexpr auto json_fields() {
    using R = VersionFilesRequest;
    return std::tuple{json::field("hashes", &R::hashes), json::field("algorithm", &R::algorithm),
                      json::omitted_if_none("loaders", &R::loaders),
                      json::omitted_if_none("game_versions", &R::game_versions)};
  }
};

// Hash → version; a hash the server does not know is absent.
using VersionsByHash = std::map<std::string, types::ModrinthVersion>;

// Hashes per request: the server's limit for one lookup.
inline constexpr std::size_t HASHES_PER_REQUEST = 96;

// One lookup of `path` ("version_files" or "version_files/update"); every message starts with
// `label`: "{label}: сеть: …", "{label}: Modrinth HTTP 404 Not Found",
// "{label}: ошибка разбора JSON: …".
std::expected<VersionsByHash, std::string> post_version_files_map(
    const infra::http::Client& client, std::string_view path, std::string_view label,
    const VersionFilesRequest& request);

// The identification used by the build export and the item metadata: the short form to
// "version_files", worded "Modrinth version_files: сеть: …", "Modrinth version_files: HTTP …",
// "Modrinth version_files: JSON: …". An empty list answers an empty map without a request.
std::expected<VersionsByHash, std::string> identify_files_by_sha1(
    const infra::http::Client& client, const std::vector<std::string>& sha1_hashes);

}  // namespace services::modrinth::version_files
