/*
 * Describes the presets file as two records, a list and its entries, for the JSON layer to read
 * and write. Each record pairs its JSON keys with pointers to its members, so the structs hold
 * data only and the mapping stands beside it.
 */
#pragma once
// Saved recipes for new instances, all kept in build_presets.json in the launcher data folder.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"
#include "models/profile.hpp"

namespace models::build_preset {

struct BuildPreset {
  std::string id;
  std::string name;
  std::string game_version;
  std::string loader;
  std::optional<std::string> loader_version;
  std::optional<models::profile::InstanceSettings> settings;
  std::uint64_t created_at = 0;
  std::optional<std::string> icon_path;

  static constexpr std::string_view json_name = "BuildPreset";
  // A member without an entry here has no key in the file. Renaming a key cuts off the values that
  // existing files hold under the old name, while renaming a member alone is harmless.
  static constexpr auto json_fields() {
    using P = BuildPreset;
    return std::tuple{json::field("id", &P::id),
                      json::field("name", &P::name),
                      json::field("game_version", &P::game_version),
                      json::field("loader", &P::loader),
                      json::field("loader_version", &P::loader_version),
                      json::field("settings", &P::settings),
                      json::field("created_at", &P::created_at),
                      json::field("icon_path", &P::icon_path)};
  }
};

// New presets are appended; edits stay in place.
struct BuildPresetsFile {
  std::vector<BuildPreset> presets;

  static constexpr std::string_view json_name = "BuildPresetsFile";
  static constexpr auto json_fields() {
    return std::tuple{json::defaulted("presets", &BuildPresetsFile::presets)};
  }
};

}  // namespace models::build_preset
