#pragma once
// The release manifest the update endpoints serve: the newest version, its notes and date, and
// per platform the package address and its minisign signature (Base64 of the signature file).
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"

namespace shell::updater {

// The key of this build's package in `platforms`.
inline constexpr std::string_view PLATFORM_KEY = "linux-x86_64";

struct ReleasePlatform {
  std::string url;
  std::string signature;

  static constexpr std::string_view json_name = "ReleasePlatform";
  static constexpr auto json_fields() {
    return std::tuple{json::field("url", &ReleasePlatform::url),
                      json::field("signature", &ReleasePlatform::signature)};
  }
};

struct ReleaseManifest {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::map<std::string, ReleasePlatform> platforms;

  static constexpr std::string_view json_name = "ReleaseManifest";
  static constexpr auto json_fields() {
    return std::tuple{json::field("version", &ReleaseManifest::version),
                      json::field("notes", &ReleaseManifest::notes),
                      json::field("pub_date", &ReleaseManifest::pub_date),
                      json::field("platforms", &ReleaseManifest::platforms)};
  }
};

// One release as offered: the manifest's version with this platform's package.
struct Release {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;
};

// Reads the manifest text and picks this platform's package. Fails when the text is no manifest,
// the version is not a release version, or there is no package for this platform or it is not
// at an http or https address.
std::expected<Release, std::string> read_release(std::string_view manifest_text);

}  // namespace shell::updater
