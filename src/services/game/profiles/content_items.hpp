#pragma once
// An instance's content: the files of its mods, resourcepacks and shaderpacks folders with their
// on/off state, switching single files, deleting them and ordering the active resource packs.
// The page names an item by its display name, so a name finds both "x" and "x.disabled"; while
// both files are there, switching or deleting by that name is refused, as it names two items.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/profile.hpp"

namespace services::game::profiles {

// "mod"/"mods", "resourcepack"/"resourcepacks", "shader"/"shaderpack"/"shaderpacks" (exact).
std::expected<std::string, std::string> profile_content_subdir(std::string_view category);

// The file name without one trailing ".disabled".
std::string_view profile_item_display_name(std::string_view file_name);

// The first regular file of folder/name, folder/display name, folder/display name.disabled.
// A name that is not one plain file name finds nothing, so it never leaves the folder.
std::optional<std::filesystem::path> resolve_profile_item_path(const std::filesystem::path& folder,
                                                               std::string_view name);

std::expected<std::vector<models::profile::ProfileItemEntry>, std::string> list_profile_items(
    std::string_view id, std::string_view category);

// The display names of the content files of `category` in the game root's shared folder, where
// content goes while no instance is selected; sorted, each once; none when the folder is missing.
std::expected<std::vector<std::string>, std::string> list_game_root_item_names(
    std::string_view category);

std::expected<void, std::string> set_profile_item_enabled(std::string_view id,
                                                          std::string_view category,
                                                          std::string_view name, bool enabled);

// A name without a file is nothing to delete and succeeds.
std::expected<void, std::string> delete_item(std::string_view id, std::string_view category,
                                             std::string_view name);

// `names` top-most first; the active packs of options.txt become exactly these.
std::expected<void, std::string> reorder_profile_resource_packs(
    std::string_view id, const std::vector<std::string>& names);

}  // namespace services::game::profiles
