#pragma once
// authlib-injector, the Java agent an Ely.by game session needs: one copy in the launcher data
// folder, fetched when missing or broken from the project's metadata service, its mirror, then
// the project's latest release. A file counts only when it opens as a ZIP archive, matches a
// published SHA-256 and stays within 16 MiB; it is put in place through a temporary file.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "infra/http.hpp"
#include "json/record.hpp"

namespace services::auth::ely {

inline constexpr std::uint64_t AUTHLIB_MAX_BYTES = infra::body_bounds::MAX_AGENT_JAR_BYTES;

struct AuthlibChecksums {
  std::optional<std::string> sha256;
  static constexpr std::string_view json_name = "AuthlibChecksums";
  static constexpr auto json_fields() {
    return std::tuple{json::field("sha256", &AuthlibChecksums::sha256)};
  }
};

struct AuthlibArtifactMeta {
  std::string download_url;
  std::optional<AuthlibChecksums> checksums;
  static constexpr std::string_view json_name = "AuthlibArtifactMeta";
  static constexpr auto json_fields() {
    return std::tuple{json::field("download_url", &AuthlibArtifactMeta::download_url),
                      json::field("checksums", &AuthlibArtifactMeta::checksums)};
  }
};

struct GithubReleaseAsset {
  std::string name;
  std::string browser_download_url;
  std::optional<std::string> digest;  // "sha256:<hex>" where the release publishes one
  static constexpr std::string_view json_name = "GithubReleaseAsset";
  static constexpr auto json_fields() {
    using A = GithubReleaseAsset;
    return std::tuple{json::field("name", &A::name),
                      json::field("browser_download_url", &A::browser_download_url),
                      json::field("digest", &A::digest)};
  }
};

struct GithubRelease {
  std::vector<GithubReleaseAsset> assets;
  static constexpr std::string_view json_name = "GithubRelease";
  static constexpr auto json_fields() {
    return std::tuple{json::field("assets", &GithubRelease::assets)};
  }
};

// The path of a usable agent jar, fetched when needed.
std::expected<std::filesystem::path, std::string> ensure_authlib_injector();

std::expected<std::string, std::string> download_authlib_injector_jar_bytes(
    const infra::http::Client& client);
std::expected<std::string, std::string> try_download_via_official_meta(
    const infra::http::Client& client);
std::expected<std::string, std::string> try_download_via_github(const infra::http::Client& client);
// One GET, the body kept up to AUTHLIB_MAX_BYTES (an agent jar's bound).
std::expected<std::string, std::string> download_jar_bytes(const infra::http::Client& client,
                                                           const std::string& url);

// Begins with "PK" and opens as a ZIP archive.
bool is_jar(std::string_view bytes);

}  // namespace services::auth::ely
