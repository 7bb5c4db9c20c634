#pragma once
// The resource-pack list of the game's options.txt ("resourcePacks:" followed by a JSON array
// of pack ids, bottom-most first) and the list operations behind switching and ordering packs.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services::game::options_txt {

using PackIds = std::vector<std::string>;

// The ids of the first usable "resourcePacks:" line; empty for a missing file or no such line.
std::expected<PackIds, std::string> read_resource_packs(const std::filesystem::path& options_txt);

// Replaces the first "resourcePacks:" line (or appends one); every other line stays.
std::expected<void, std::string> write_resource_packs(const std::filesystem::path& options_txt,
                                                      const PackIds& ids);

// The file name a pack id stands for: "file/x" gives x (which may contain "/", so callers must
// check it before joining it to a folder), a bare id without "/" itself; none for built-in
// packs and other ids.
std::optional<std::string> resource_pack_filename_from_options_id(std::string_view id);

// True when an id names this file: the game loads no pack file that its list does not name, so
// with no options.txt or an empty list every pack is off.
bool resource_pack_enabled_in_options(const PackIds& ids, std::string_view name);

// "file/{name}" appended (top-most) unless that id is already there.
PackIds add_resource_pack_to_options(const PackIds& ids, std::string_view name);

// Without every id that names this file.
PackIds remove_resource_pack_from_options(const PackIds& ids, std::string_view name);

// Ids naming no file in their order, then the given names top-most last.
PackIds merge_resource_pack_order(const PackIds& current, const std::vector<std::string>& ordered);

}  // namespace services::game::options_txt
