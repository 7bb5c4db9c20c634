/*
 * Defines the value records for listing game versions, loader builds and Forge-family builds with
 * their installers. Each record pairs its members with a json_fields() tuple that names their JSON
 * keys, so a new member has to be listed there as well. The loader channel is an enum and
 * therefore gets its own json::Codec specialization at the end.
 */
#pragma once
// What the version catalogue hands to the web interface. These records are only written:
// snake_case keys in declaration order, every key present except an absent loader channel.
#include <cstdint>
#include <optional>
#include <string>

#include "json/record.hpp"
#include "services/game/version_types/manifest.hpp"

namespace services::game::version_types {

struct VersionSummary {
  std::string id;
  // to_version_summary() passes the manifest's type through unchanged, so whoever builds the
  // record of an imported version sets "custom" itself.
  std::string version_type;  // the manifest's type, or "custom" for imported versions
  std::string url;
  std::string release_time;

  bool operator==(const VersionSummary&) const = default;
  static constexpr std::string_view json_name = "VersionSummary";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &VersionSummary::id),
                      json::field("version_type", &VersionSummary::version_type),
                      json::field("url", &VersionSummary::url),
                      json::field("release_time", &VersionSummary::release_time)};
  }
};

VersionSummary to_version_summary(const ManifestVersion& entry);

// Codec::write() spells out each enumerator; a new one needs its own case there, or it falls
// through to the null at the end.
enum class LoaderVersionChannel : std::uint8_t { stable, beta, alpha };

struct LoaderVersionOption {
  // For Forge this is the build alone, "47.2.0", without the game version in front.
  std::string version;
  std::optional<LoaderVersionChannel> channel;  // left out of the object when absent

  bool operator==(const LoaderVersionOption&) const = default;
  static constexpr std::string_view json_name = "LoaderVersionOption";
  static constexpr auto json_fields() {
    return std::tuple{json::field("version", &LoaderVersionOption::version),
                      json::omitted_if_none("channel", &LoaderVersionOption::channel)};
  }
};

// Game version 1.20.1 with build 47.2.0 has the id "1.20.1-forge-47.2.0", which parse_forge_id()
// splits back into the same two parts.
struct ForgeVersionSummary {
  std::string id;  // "<game version>-forge-<build>"
  std::string mc_version;
  std::string forge_build;
  // Derived from mc_version and forge_build by forge_installer_url(), so it has to change whenever
  // either of them does.
  std::string installer_url;

  bool operator==(const ForgeVersionSummary&) const = default;
  static constexpr std::string_view json_name = "ForgeVersionSummary";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &ForgeVersionSummary::id),
                      json::field("mc_version", &ForgeVersionSummary::mc_version),
                      json::field("forge_build", &ForgeVersionSummary::forge_build),
                      json::field("installer_url", &ForgeVersionSummary::installer_url)};
  }
};

// The separator "-neoforge-" does not contain "-forge-", so parse_forge_id() finds nothing in such
// an id and parse_neoforge_id() has to be used.
struct NeoForgeVersionSummary {
  std::string id;  // "<game version>-neoforge-<build>"
  std::string mc_version;
  std::string neoforge_build;
  std::string installer_url;

  bool operator==(const NeoForgeVersionSummary&) const = default;
  static constexpr std::string_view json_name = "NeoForgeVersionSummary";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &NeoForgeVersionSummary::id),
                      json::field("mc_version", &NeoForgeVersionSummary::mc_version),
                      json::field("neoforge_build", &NeoForgeVersionSummary::neoforge_build),
                      json::field("installer_url", &NeoForgeVersionSummary::installer_url)};
  }
};

}  // namespace services::game::version_types

// Stands outside the services namespace because a specialization must be declared in a namespace
// that encloses json::Codec. It has to be seen before anything converts a LoaderVersionOption.
// With write() and no read(), it only turns channels into JSON.
template <>
struct json::Codec<services::game::version_types::LoaderVersionChannel> {
  static std::string_view expected() { return "LoaderVersionChannel"; }
  static Document write(services::game::version_types::LoaderVersionChannel channel);
};
