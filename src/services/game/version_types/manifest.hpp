#pragma once
// The version manifest: every game version the service offers, with the URL of its description.
#include <string>
#include <vector>

#include "json/record.hpp"

namespace services::game::version_types {

struct ManifestVersion {
  std::string id;
  std::string type;         // "release", "snapshot", "old_beta" ... as the service gives it
  std::string url;          // the version description
  std::string releaseTime;  // ordered by comparing the texts

  bool operator==(const ManifestVersion&) const = default;
  static constexpr std::string_view json_name = "ManifestVersion";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &ManifestVersion::id),
                      json::field("type", &ManifestVersion::type),
                      json::field("url", &ManifestVersion::url),
                      json::field("releaseTime", &ManifestVersion::releaseTime)};
  }
};

struct VersionManifest {
  std::vector<ManifestVersion> versions;  // in the service's order

  bool operator==(const VersionManifest&) const = default;
  static constexpr std::string_view json_name = "VersionManifest";
  static constexpr auto json_fields() {
    return std::tuple{json::field("versions", &VersionManifest::versions)};
  }
};

}  // namespace services::game::version_types
