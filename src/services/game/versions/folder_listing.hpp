#pragma once
// One level of a game folder (the game root or versions), read whole with the messages the
// version services answer: a folder that cannot be opened, and an entry that fails mid-listing.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services::game::versions {

struct FolderEntry {
  std::filesystem::path path;
  std::optional<std::string> name;  // the file name when it is valid UTF-8
  bool is_directory = false;        // links followed
};

// Listing order as the system gives it. `open_error` prefixes the error of opening the folder
// ("Ошибка чтения versions: "); a failing entry gives "Ошибка чтения: {e}".
std::expected<std::vector<FolderEntry>, std::string> list_folder(
    const std::filesystem::path& folder, std::string_view open_error);

// versions with "Ошибка чтения versions: {e}".
std::expected<std::vector<FolderEntry>, std::string> list_versions_folder(
    const std::filesystem::path& versions);

}  // namespace services::game::versions
