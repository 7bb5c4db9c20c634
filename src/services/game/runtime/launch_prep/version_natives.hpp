#pragma once
// Unpacking a version's native jars where the launch looks for them.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace services::game::runtime::launch_prep {

// Unpacks the jar into the folder the launch rule picks for this version and library; the first
// failure ends it, and what was written before it stays.
std::expected<void, std::string> unpack_version_natives(const std::filesystem::path& jar,
                                                        const std::filesystem::path& natives_dir,
                                                        std::string_view version_id,
                                                        std::string_view library_name,
                                                        std::string_view artifact_path);

// The same for an installation. Natives that fail to unpack are not fatal to it (every launch
// unpacks them again and goes on only once they unpacked whole), so the result is dropped.
void extract_version_natives(const std::filesystem::path& jar,
                             const std::filesystem::path& natives_dir, std::string_view version_id,
                             std::string_view library_name, std::string_view artifact_path);

}  // namespace services::game::runtime::launch_prep
