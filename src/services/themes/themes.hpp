#pragma once
// User themes: folders under the launcher data folder's "themes", each holding theme.json and
// style.css plus whatever the style sheet refers to. Nothing is cached; every call reads the disk.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "infra/unpack_bounds.hpp"
#include "json/record.hpp"
#include "platform/opener.hpp"

namespace services::themes {

// theme.json: four texts, each empty when missing.
struct ThemeMeta {
  std::string name;
  std::string author;
  std::string description;
  std::string version;

  static constexpr std::string_view json_name = "ThemeMeta";
  static constexpr auto json_fields() {
    return std::tuple{json::defaulted("name", &ThemeMeta::name),
                      json::defaulted("author", &ThemeMeta::author),
                      json::defaulted("description", &ThemeMeta::description),
                      json::defaulted("version", &ThemeMeta::version)};
  }
};

struct ThemeInfo {
  std::string id;
  std::string name;
  std::string author;
  std::string description;
  std::string version;

  bool operator==(const ThemeInfo&) const = default;

  static constexpr std::string_view json_name = "ThemeInfo";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &ThemeInfo::id), json::field("name", &ThemeInfo::name),
                      json::field("author", &ThemeInfo::author),
                      json::field("description", &ThemeInfo::description),
                      json::field("version", &ThemeInfo::version)};
  }
};

// Creates the themes folder with its parents and answers its path.
std::expected<std::filesystem::path, std::string> ensure_themes_dir();

// What theme.json may give to show: a downloaded theme's file holds whatever its maker put in.
// Each text loses its control characters and is cut to its bound.
inline constexpr std::size_t MAX_THEME_LABEL_BYTES = 256;         // name, author
inline constexpr std::size_t MAX_THEME_VERSION_BYTES = 64;        // "1.0"
inline constexpr std::size_t MAX_THEME_DESCRIPTION_BYTES = 2048;  // a sentence or two

// The theme in this folder, or none when it is no readable theme (a theme.json past its bound
// is not read).
std::optional<ThemeInfo> read_theme_info(const std::filesystem::path& folder);

// True when the folder of this id holds regular files theme.json and style.css.
bool theme_exists(std::string_view id);

std::expected<std::vector<ThemeInfo>, std::string> list_themes();
// What one theme archive may unpack to: style sheets, images and fonts, a few MiB in a few
// dozen files for a rich theme.
inline constexpr infra::unpack::Limits THEME_UNPACK_LIMITS{.max_total_bytes = 256ull << 20,
                                                           .max_entries = 10'000};

// Writes the archive's theme into its folder; an archive that cannot be unpacked whole (past the
// bounds above, a style.css past the bound get_theme_css reads it under, or an entry that cannot
// be written) leaves the folder as it was.
std::expected<ThemeInfo, std::string> import_theme_zip(const std::filesystem::path& source);
std::expected<ThemeInfo, std::string> create_empty_theme(std::string_view name);
std::expected<std::string, std::string> get_theme_css(std::string_view id);
std::expected<std::string, std::string> get_theme_dir(std::string_view id);
// Replaces the theme's style.css; a sheet past the bound get_theme_css reads it under is refused
// and nothing is written.
std::expected<void, std::string> save_custom_theme_css(std::string_view id, std::string_view css);
std::expected<void, std::string> delete_theme(std::string_view id);
std::expected<void, std::string> open_themes_folder(platform::Opener& opener);
std::expected<void, std::string> open_theme_css_file(platform::Opener& opener, std::string_view id);

// Copies every example theme of `resource_dir`/themes that the user does not have yet; a theme
// folder that already exists is left as it is. Never fails.
void ensure_example_theme(const std::optional<std::filesystem::path>& resource_dir);

// Shared by the two ways a theme id is made from a text.
std::string theme_id_from(std::string_view text, std::string_view also_kept);
std::string random_theme_id();
// The theme folder of a usable id (one path component), or none.
std::optional<std::filesystem::path> theme_folder(const std::filesystem::path& themes,
                                                  std::string_view id);

}  // namespace services::themes
