#pragma once
// Unpacking a version's native jars where the launch looks for them.
#include <filesystem>
#include <string_view>

namespace services::game::runtime::launch_prep {

// Unpacks the jar into the folder the launch rule picks for this version and library. Natives
// that fail to unpack are not fatal to an installation (the launch unpacks them again), so the
// result is dropped.
void extract_version_natives(const std::filesystem::path& jar,
                             const std::filesystem::path& natives_dir, std::string_view version_id,
                             std::string_view library_name, std::string_view artifact_path);

}  // namespace services::game::runtime::launch_prep
