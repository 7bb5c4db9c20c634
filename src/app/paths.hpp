#pragma once
// The launcher data folder and the standard folders under a game root. The game root itself is
// resolved by the settings layer from the stored setting and handed in here.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/path_component.hpp"

namespace app::paths {

// The user's application-data folder / "Quarnel". Builds the path only.
std::expected<std::filesystem::path, std::string> launcher_data_dir();

std::filesystem::path versions_dir(const std::filesystem::path& game_root);
std::filesystem::path libraries_dir(const std::filesystem::path& game_root);
std::filesystem::path instances_root_dir(const std::filesystem::path& game_root);
// The lock files by which jobs on this game root exclude each other, in this process or another
// (installs and removals of a version, Java runtime installs, the writers of an instance):
// outside the folders the game reads and the folders a game-root move carries.
std::filesystem::path locks_dir(const std::filesystem::path& game_root);

// instances/{id} when that is a folder, else the first instance folder whose config (or its
// backup) carries the id, else instances/{id}, which then does not exist.
std::expected<std::filesystem::path, std::string> instance_dir(
    const std::filesystem::path& game_root, std::string_view id);

// The same for a command that changes or removes the instance: where two folders claim the id
// (instances/{id} and another, or two others: a copy cut short before it took its own id), it is
// refused with a message naming both, since picking one could remove or change the other.
std::expected<std::filesystem::path, std::string> instance_dir_to_change(
    const std::filesystem::path& game_root, std::string_view id);
// The id of an instance folder: its config.json's when that parses, else its backup's; none for
// a folder with neither.
std::optional<std::string> instance_folder_id(const std::filesystem::path& folder);

inline constexpr std::string_view INSTANCE_NOT_FOUND = "Папка сборки не найдена";

// launcher data folder / "build_preset_icons" / "{id}.png"; the folder is not created.
std::expected<std::filesystem::path, std::string> build_preset_icon_path(std::string_view id);

// Creates the game root and carries the legacy folders of the data folder into it. No other
// root is merged into it: a root the data moved away from is not the game's any more.
std::expected<void, std::string> ensure_game_data_layout(const std::filesystem::path& game_root);

}  // namespace app::paths
