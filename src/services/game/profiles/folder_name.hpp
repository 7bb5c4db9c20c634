#pragma once
// Instance folder names: the folder follows the display name, made safe for every file system
// and unique among the instances with a numbered suffix.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace services::game::profiles {

// Forbidden and control characters become "_", white space is trimmed, trailing dots then
// spaces are stripped, "Build" stands in for nothing, and the result is cut to 120 bytes.
std::string sanitize_instance_folder_name(std::string_view display_name);

// `base`, else "base-1", "base-2" … (the counter saturates) until `taken` says no.
std::string first_free_folder_name(const std::string& base,
                                   const std::function<bool(const std::string&)>& taken);

// A unique folder name under `instances_root` for a new instance called `display_name`.
std::string unique_new_instance_folder_name(const std::filesystem::path& instances_root,
                                            std::string_view display_name);

}  // namespace services::game::profiles
