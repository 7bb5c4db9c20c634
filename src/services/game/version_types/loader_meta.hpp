#pragma once
// The documents of the Fabric and Quilt metadata services (game versions, loader builds, the
// loader profile that becomes versions/<id>/profile.json) and the Forge promotions document.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "services/game/version_types/arguments.hpp"

namespace services::game::version_types {

// One element of a game-version list (Fabric "/v2/versions/game", Quilt "/v3/versions/game").
struct LoaderMetaGameVersion {
  std::string version;

  bool operator==(const LoaderMetaGameVersion&) const = default;
  static constexpr std::string_view json_name = "LoaderMetaGameVersion";
  static constexpr auto json_fields() {
    return std::tuple{json::field("version", &LoaderMetaGameVersion::version)};
  }
};

struct FabricLoaderInfo {
  std::string version;
  std::uint32_t build = 0;
  bool stable = false;

  bool operator==(const FabricLoaderInfo&) const = default;
  static constexpr std::string_view json_name = "FabricLoaderInfo";
  static constexpr auto json_fields() {
    return std::tuple{json::field("version", &FabricLoaderInfo::version),
                      json::defaulted("build", &FabricLoaderInfo::build),
                      json::defaulted("stable", &FabricLoaderInfo::stable)};
  }
};

struct FabricLoaderEntry {
  FabricLoaderInfo loader;

  bool operator==(const FabricLoaderEntry&) const = default;
  static constexpr std::string_view json_name = "FabricLoaderEntry";
  static constexpr auto json_fields() {
    return std::tuple{json::field("loader", &FabricLoaderEntry::loader)};
  }
};

struct QuiltLoaderInfo {
  std::string version;
  std::int32_t build = 0;  // Quilt builds are ordered by it

  bool operator==(const QuiltLoaderInfo&) const = default;
  static constexpr std::string_view json_name = "QuiltLoaderInfo";
  static constexpr auto json_fields() {
    return std::tuple{json::field("version", &QuiltLoaderInfo::version),
                      json::defaulted("build", &QuiltLoaderInfo::build)};
  }
};

struct QuiltLoaderEntry {
  QuiltLoaderInfo loader;

  bool operator==(const QuiltLoaderEntry&) const = default;
  static constexpr std::string_view json_name = "QuiltLoaderEntry";
  static constexpr auto json_fields() {
    return std::tuple{json::field("loader", &QuiltLoaderEntry::loader)};
  }
};

struct FabricProfileLibrary {
  std::string name;                // Maven coordinate
  std::optional<std::string> url;  // base URL of the Maven repository that serves it
  std::uint64_t size = 0;

  bool operator==(const FabricProfileLibrary&) const = default;
  static constexpr std::string_view json_name = "FabricProfileLibrary";
  static constexpr auto json_fields() {
    return std::tuple{json::field("name", &FabricProfileLibrary::name),
                      json::field("url", &FabricProfileLibrary::url),
                      json::defaulted("size", &FabricProfileLibrary::size)};
  }
};

// The loader profile of one game version and loader version, Fabric and Quilt alike. Unlike a
// version description it must name its parent.
struct FabricProfile {
  std::string id;
  std::string inheritsFrom;
  std::string mainClass;
  VersionArguments arguments;
  std::vector<FabricProfileLibrary> libraries;

  bool operator==(const FabricProfile&) const = default;
  static constexpr std::string_view json_name = "FabricProfile";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &FabricProfile::id),
                      json::field("inheritsFrom", &FabricProfile::inheritsFrom),
                      json::field("mainClass", &FabricProfile::mainClass),
                      json::defaulted("arguments", &FabricProfile::arguments),
                      json::defaulted("libraries", &FabricProfile::libraries)};
  }
};

// The text of profile.json: compact JSON, every key written, absent values as null. Keys of
// the service's profile that the record does not list are not kept.
std::string write_fabric_profile(const FabricProfile& profile);

// The Forge promotions document: "<game version>-latest" / "-recommended" to a Forge build.
struct ForgePromotionsSlim {
  std::map<std::string, std::string> promos;

  bool operator==(const ForgePromotionsSlim&) const = default;
  static constexpr std::string_view json_name = "ForgePromotionsSlim";
  static constexpr auto json_fields() {
    return std::tuple{json::field("promos", &ForgePromotionsSlim::promos)};
  }
};

}  // namespace services::game::version_types
