#pragma once
// Instance folder names: the folder follows the display name, made safe for every file system
// and unique among the instances with a numbered suffix.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace services::game::profiles {

// Forbidden and control characters become "_", white space is trimmed, trailing dots then
// spaces are stripped, "Build" stands in for nothing, and the result is cut to 120 bytes.
std::string sanitize_instance_folder_name(std::string_view display_name);

// `base`, else "base-1", "base-2" … (the counter saturates) until `taken` says no.
std::string first_free_folder_name(const std::string& base,
                                   const std::function<bool(const std::string&)>& taken);

// Makes the first free folder of `base`, "base-1", "base-2" … under `root`, empty, and returns
// it. A name is taken only by a create that fails where anything is there, so two creators (in
// this process or another) never get one folder; the error is the system's text.
std::expected<std::filesystem::path, std::string> claim_new_folder(
    const std::filesystem::path& root, const std::string& base);

// Moves `folder` to `target` only where nothing is there: the target is made first, empty, so
// the move replaces nothing but that folder of its own. False, with nothing changed, when
// anything was at the target or the move failed.
bool move_folder_to_new(const std::filesystem::path& folder, const std::filesystem::path& target);

// Moves `folder` beside itself to a folder claimed as claim_new_folder claims one; its new
// place, or none with nothing changed.
std::optional<std::filesystem::path> move_folder_to_new_name(const std::filesystem::path& folder,
                                                             const std::string& base);

// The new folder of an instance called `display_name` under `instances_root`, made as above.
std::expected<std::filesystem::path, std::string> claim_new_instance_folder(
    const std::filesystem::path& instances_root, std::string_view display_name);

}  // namespace services::game::profiles
