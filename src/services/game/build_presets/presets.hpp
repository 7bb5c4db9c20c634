#pragma once
// Listing, saving, deleting build presets, making one from an instance, and their icons.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/build_preset.hpp"

namespace services::game::build_presets {

struct PresetInput {
  std::optional<std::string> id;
  std::string name;
  std::string game_version;
  std::string loader;
  std::optional<std::string> loader_version;
  std::optional<models::profile::InstanceSettings> settings;
  std::optional<std::string> icon_source_path;
};

// Newest first; equal times keep the file's order.
std::expected<std::vector<models::build_preset::BuildPreset>, std::string> list_build_presets();

// Edits the preset with the given id in place, or appends a new one. A given id must be one
// plain name, since it names the preset's icon file.
std::expected<models::build_preset::BuildPreset, std::string> save_build_preset(
    const PresetInput& input);

// Removes every preset with the id, then its icon.
std::expected<void, std::string> delete_build_preset(std::string_view preset_id);

std::expected<models::build_preset::BuildPreset, std::string> create_build_preset_from_profile(
    std::string_view profile_id, std::string_view name);

// None when the preset has no icon file.
std::expected<std::optional<std::string>, std::string> get_build_preset_icon_data_uri(
    std::string_view preset_id);

}  // namespace services::game::build_presets
