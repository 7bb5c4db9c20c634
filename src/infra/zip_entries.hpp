#pragma once
// Looking into an archive that came from outside (a mod jar, a resource pack): its entry names
// and single entries by name, each read bounded, so a crafted archive costs at most the bound.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace infra::zip_entries {

// Metadata text (fabric.mod.json, mods.toml) and icons; a larger entry counts as absent.
inline constexpr std::uint64_t MAX_TEXT_BYTES = 16ull << 20;
inline constexpr std::uint64_t MAX_ICON_BYTES = 4ull << 20;

// The names of every entry in central-directory order, "\" read as "/"; none when the file is
// no readable ZIP archive.
std::optional<std::vector<std::string>> entry_names(const std::filesystem::path& archive);

// The entry stored under exactly `name`, whole; none when the archive cannot be opened, has no
// such file, cannot be read or decompressed, is empty or holds more than `max_bytes`.
std::optional<std::string> read_entry(const std::filesystem::path& archive, std::string_view name,
                                      std::uint64_t max_bytes);

}  // namespace infra::zip_entries
