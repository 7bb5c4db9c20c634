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

// After a pack file was replaced by one of another name: the ids of `from` in the pack list and
// in the list of incompatible packs kept on become "file/{to}" in their places. The file is
// written only when a list changed.
std::expected<void, std::string> rename_resource_pack(const std::filesystem::path& options_txt,
                                                      std::string_view from, std::string_view to);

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

// Every id naming `from` becomes "file/{to}" in its place; "file/{to}" is kept once, where it
// first stands.
PackIds rename_resource_pack_in_options(const PackIds& ids, std::string_view from,
                                        std::string_view to);

// Ids naming no file in their order, then the given names top-most last.
PackIds merge_resource_pack_order(const PackIds& current, const std::vector<std::string>& ordered);

}  // namespace services::game::options_txt
