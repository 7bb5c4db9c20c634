#pragma once
// What the scanner reads of one instance folder besides its metadata: icon, mods size and
// folder time. Never writes.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services::importers {

// "mods" directly inside, inside ".minecraft" and inside "minecraft": those that are folders.
std::vector<std::filesystem::path> mods_dirs_for_instance(const std::filesystem::path& instance);

struct ModsSize {
  std::optional<std::uint64_t> total_bytes;  // none (with the count) when there is no mods folder
  std::optional<std::uint32_t> files;
};

// Every regular file under the mods folders, at any depth; links are not followed, so a link
// cycle ends the walk. Both sums saturate.
ModsSize dir_size_and_mods_count(const std::filesystem::path& instance);

// "data:<mime>;base64,<bytes>"; none for an empty file; a message when it cannot be read.
std::expected<std::optional<std::string>, std::string> image_path_to_data_uri(
    const std::filesystem::path& file);

// Whole seconds since 1970 of the folder's modification time; none before 1970 or unreadable.
std::optional<std::uint64_t> unix_mtime(const std::filesystem::path& path);

// "<key>.png", ".jpg", ".jpeg", ".webp" and ".gif" inside `icons`, in that order.
std::array<std::filesystem::path, 5> icon_file_from_key(const std::filesystem::path& icons,
                                                        std::string_view key);

}  // namespace services::importers
