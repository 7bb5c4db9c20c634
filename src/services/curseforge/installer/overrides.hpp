#pragma once
// Copying a modpack's overrides folder into an instance folder.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "infra/unpack_writer.hpp"

namespace services::curseforge::installer {

// Every regular file below "<overrides>/" (backslashes read as "/") into the instance, each
// through a temporary file; folders, links, paths that climb out and the launcher's own files
// are skipped. Checks the download cancel before each entry. Answers the files written.
// The overrides together are bounded as a modpack's; on any failure every file written is
// removed and every file replaced is put back.
std::expected<std::uint32_t, std::string> extract_overrides(
    const std::filesystem::path& archive, std::string_view overrides,
    const std::filesystem::path& instance_dir);

// The same through `writer` (rooted at the instance), which the caller commits once the rest of
// the pack has proved whole, or rolls back.
std::expected<std::uint32_t, std::string> extract_overrides(
    const std::filesystem::path& archive, std::string_view overrides,
    const std::filesystem::path& instance_dir, infra::unpack::Writer& writer);

// What one pack's overrides may unpack to ("Не удалось открыть архив CurseForge: …" when the
// archive is gone).
std::expected<infra::unpack::Budget, std::string> overrides_budget(
    const std::filesystem::path& archive);

}  // namespace services::curseforge::installer
