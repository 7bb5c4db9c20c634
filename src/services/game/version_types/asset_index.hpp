#pragma once
// An asset index, assets/indexes/<id>.json: each asset's logical name and its stored object.
#include <cstdint>
#include <map>
#include <string>

#include "json/record.hpp"

namespace services::game::version_types {

struct AssetObject {
  std::string hash;  // SHA-1 hex; stored as assets/objects/<hash[0..2]>/<hash>
  std::uint64_t size = 0;

  bool operator==(const AssetObject&) const = default;
  static constexpr std::string_view json_name = "AssetObject";
  static constexpr auto json_fields() {
    return std::tuple{json::field("hash", &AssetObject::hash),
                      json::field("size", &AssetObject::size)};
  }
};

struct AssetIndexJson {
  std::map<std::string, AssetObject> objects;  // a name given twice keeps the later object
  // Old games read their assets by name: laid out as copies under assets/virtual/<id>/…
  bool is_virtual = false;
  // … or under the game folder's "resources".
  bool map_to_resources = false;

  bool operator==(const AssetIndexJson&) const = default;
  static constexpr std::string_view json_name = "AssetIndexJson";
  static constexpr auto json_fields() {
    return std::tuple{json::defaulted("objects", &AssetIndexJson::objects),
                      json::defaulted("virtual", &AssetIndexJson::is_virtual),
                      json::defaulted("map_to_resources", &AssetIndexJson::map_to_resources)};
  }
};

}  // namespace services::game::version_types
