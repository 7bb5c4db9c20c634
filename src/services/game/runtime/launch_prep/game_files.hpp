#pragma once
// Where the launch finds a version's client jar and natives, and where natives are unpacked.
// They read the file system and never fail.
#include <filesystem>
#include <optional>
#include <string_view>

namespace services::game::runtime::launch_prep {

// The first non-empty regular file of: (with a parent other than the version) root/{parent}.jar,
// versions/{parent}/{parent}.jar; then root/{version}.jar.
std::optional<std::filesystem::path> resolve_client_jar_path(
    const std::filesystem::path& game_root, const std::filesystem::path& versions_dir,
    std::string_view version_id, std::optional<std::string_view> parent_id);

// A regular file in the folder, or a sub-folder with at least one entry (one level deep).
bool natives_dir_has_files(const std::filesystem::path& folder);

// versions/{version}/natives when it has files, else the parent's when that has files, else the
// version's own folder.
std::filesystem::path resolve_natives_dir_for_launch(const std::filesystem::path& versions_dir,
                                                     std::string_view version_id,
                                                     std::optional<std::string_view> parent_id);

// Versions before 26 unpack every natives jar into the natives folder; later ones keep each kind
// apart in "lwjgl", "jna", "netty" or "java", chosen by the library name and jar path.
std::filesystem::path resolve_natives_extract_dir(const std::filesystem::path& natives_dir,
                                                  std::string_view version_id,
                                                  std::string_view library_name,
                                                  std::string_view jar_path);

}  // namespace services::game::runtime::launch_prep
