#pragma once
// Which local files the page may load through the asset protocol. The data folder also holds
// accounts.json with its tokens, so the scope is only what the page really shows: theme files,
// the stored background picture and instance icons. Links are resolved before the check, so a
// link inside an allowed folder cannot reach out of it.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace shell::asset_scope {

struct Roots {
  std::filesystem::path data_dir;                      // the launcher data folder
  std::optional<std::filesystem::path> instances_dir;  // the game root's instances folder
};

// The folders of this moment (the game root follows the settings).
Roots current_roots();

// The local path of an asset URL's path ("/" + the percent-encoded absolute path); none when
// it does not name an absolute path.
std::optional<std::filesystem::path> path_from_url_path(std::string_view url_path);

// The resolved file when it is a regular file inside the scope:
// - anything below {data}/themes;
// - a file named "background.*" directly in {data};
// - a file named icon.png (any case) below the instances folder.
std::expected<std::filesystem::path, std::string> resolve_allowed(
    const std::filesystem::path& requested, const Roots& roots);

}  // namespace shell::asset_scope
