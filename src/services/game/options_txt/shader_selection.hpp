#pragma once
// The chosen shader pack of an instance, kept in config/iris.properties (read first) and in
// optionsshaders.txt, both under the instance folder.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace services::game::options_txt {

struct ShaderPackSelection {
  std::optional<std::string> shader_pack;
  bool enabled = false;
};

std::expected<ShaderPackSelection, std::string> read_shader_pack_selection(
    const std::filesystem::path& instance_folder);

// Writes both files; switching off keeps the pack's name in iris.properties.
std::expected<void, std::string> write_shader_pack_selection(
    const std::filesystem::path& instance_folder, const ShaderPackSelection& selection);

// Switches shaders off when `name` is the chosen pack; otherwise changes nothing.
std::expected<void, std::string> clear_shader_pack_if_matches(
    const std::filesystem::path& instance_folder, std::string_view name);

// After a shader pack file was replaced by one of another name: when `from` is the chosen pack,
// `to` is chosen instead, shaders on or off as they were; otherwise nothing changes.
std::expected<void, std::string> rename_shader_pack_if_matches(
    const std::filesystem::path& instance_folder, std::string_view from, std::string_view to);

}  // namespace services::game::options_txt
