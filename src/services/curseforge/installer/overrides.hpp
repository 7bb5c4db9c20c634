#pragma once
// Copying a modpack's overrides folder into an instance folder.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace services::curseforge::installer {

// Every regular file below "<overrides>/" (backslashes read as "/") into the instance, each
// through a temporary file; folders, links, paths that climb out and the launcher's own files
// are skipped. Checks the download cancel flag before each entry. Answers the files written.
// The overrides together are bounded as a modpack's; on any failure every file written is
// removed and every file replaced is put back.
std::expected<std::uint32_t, std::string> extract_overrides(
    const std::filesystem::path& archive, std::string_view overrides,
    const std::filesystem::path& instance_dir);

}  // namespace services::curseforge::installer
