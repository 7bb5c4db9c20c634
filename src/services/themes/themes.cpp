/*
 * Lists, creates, reads, edits, deletes and opens themes, each of which is a folder under the
 * launcher's data directory. The folder name is the theme's id, and the folder counts as a theme
 * when it holds both theme.json and style.css. Functions that take an id turn it into a path
 * through theme_folder, which yields nothing for an unacceptable id. Nothing is cached: each call
 * looks at the disk again, so edits made outside the program are picked up.
 */
#include "services/themes/themes.hpp"

#include <algorithm>
#include <system_error>

#include "app/paths.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/fs_query.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"

namespace services::themes {

namespace fs = std::filesystem;

namespace {

// The whole text is CSS comments, so a newly created theme changes nothing until the user writes a
// rule.
constexpr std::string_view STARTER_CSS =
    "/* Ваш CSS-код здесь / Your CSS code here */\n"
    "\n"
    "/* Примеры / Examples:\n"
    " * body { background: #1a1a2e; }\n"
    " * .glass-panel { background: rgba(0,0,0,0.8) !important; }\n"
    " * .interactive-press { border-radius: 0 !important; }\n"
    " */\n";

std::expected<fs::path, std::string> themes_path() {
  return TRY(app::paths::launcher_data_dir()) / "themes";
}

// The folder an id names, or none for an id that names no theme.
std::expected<std::optional<fs::path>, std::string> folder_of(std::string_view id) {
  // There are three outcomes: an error when the data directory is unknown, no value for a refused
  // id, and otherwise a path that need not exist yet.
  return theme_folder(TRY(themes_path()), id);
}

std::string style_missing(std::string_view id) {
  return "Файл стилей темы «" + std::string(id) + "» не найден.";
}

std::string theme_missing(std::string_view id) {
  return "Тема «" + std::string(id) + "» не найдена.";
}

// style.css of an existing theme, or the missing-style-sheet message.
std::expected<fs::path, std::string> style_sheet_of(std::string_view id) {
  // Asks for style.css alone, so the sheet can still be read or opened when theme.json is missing.
  const auto folder = TRY(folder_of(id));
  if (!folder || !infra::fs_query::is_file(*folder / "style.css"))
    return std::unexpected(style_missing(id));
  return *folder / "style.css";
}

std::expected<fs::path, std::string> existing_theme_folder(std::string_view id) {
  const auto folder = TRY(folder_of(id));
  if (!folder || !infra::fs_query::is_folder(*folder)) return std::unexpected(theme_missing(id));
  return *folder;
}

}  // namespace

std::expected<fs::path, std::string> ensure_themes_dir() {
  const fs::path dir = TRY(themes_path());
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The error counts only if the folder is really absent; one that is there anyway can be used.
  if (ec && !infra::fs_query::is_folder(dir))
    return std::unexpected("Не удалось создать папку тем: " + ec.message());
  return dir;
}

std::optional<ThemeInfo> read_theme_info(const fs::path& folder) {
  const std::string id = folder.filename().string();
  // The name is empty for a path ending in a separator. A name that is not valid UTF-8 cannot
  // serve as an id, so such a folder is not listed.
  if (id.empty() || !infra::utf8::is_valid(id)) return std::nullopt;
  if (!infra::fs_query::is_file(folder / "theme.json") ||
      !infra::fs_query::is_file(folder / "style.css"))
    return std::nullopt;
  const auto text =
      infra::file_text::read_text(folder / "theme.json", infra::file_text::File::theme_manifest);
  if (!text) return std::nullopt;
  // Broken JSON does not hide a theme: the empty defaults take over and the name falls back to the
  // id. A manifest that cannot be read at all does hide it.
  const ThemeMeta meta = json::read<ThemeMeta>(*text).value_or(ThemeMeta{});
  using infra::text::clean_label;
  const std::string name = clean_label(meta.name, MAX_THEME_LABEL_BYTES);
  return ThemeInfo{id, name.empty() ? id : name, clean_label(meta.author, MAX_THEME_LABEL_BYTES),
                   clean_label(meta.description, MAX_THEME_DESCRIPTION_BYTES),
                   clean_label(meta.version, MAX_THEME_VERSION_BYTES)};
}

bool theme_exists(std::string_view id) {
  const auto folder = folder_of(id);
  // The first test is for a failed path lookup, the second for a refused id; both must pass before
  // the double dereference. Either failure simply means the theme does not exist.
  return folder && *folder && infra::fs_query::is_file(**folder / "theme.json") &&
         infra::fs_query::is_file(**folder / "style.css");
}

std::expected<std::vector<ThemeInfo>, std::string> list_themes() {
  const fs::path dir = TRY(ensure_themes_dir());
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::unexpected("Не удалось прочитать папку тем: " + ec.message());
  std::vector<ThemeInfo> themes;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!infra::fs_query::is_folder(it->path())) continue;
    if (auto info = read_theme_info(it->path())) themes.push_back(std::move(*info));
  }
  // Sorted by the lower-case name, so case does not split the list. Themes with equal names stay
  // in the order the directory gave them.
  std::ranges::stable_sort(themes, {},
                           [](const ThemeInfo& t) { return infra::text::unicode_lower(t.name); });
  return themes;
}

std::expected<ThemeInfo, std::string> create_empty_theme(std::string_view name) {
  // Spaces survive the first step so that the outer ones can be trimmed before the inner ones turn
  // into hyphens. " My Theme! " becomes " My Theme- ", then "My Theme-", "My-Theme-" and finally
  // "my-theme-".
  std::string id = std::string(infra::text::trim(theme_id_from(name, " -")));
  std::ranges::replace(id, ' ', '-');
  id = infra::text::unicode_lower(id);
  // Reached when the name is blank. A name like "!!!" is not empty at this point, since it became
  // "---".
  if (id.empty()) id = random_theme_id();
  const fs::path themes = TRY(ensure_themes_dir());
  const auto folder = theme_folder(themes, id);
  // A name made only of dots maps to "." or ".."; such a name can only be taken.
  if (!folder || infra::fs_query::anything_at(*folder))
    return std::unexpected("Тема с таким именем уже существует.");
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec) return std::unexpected("Не удалось создать папку темы: " + ec.message());

  // The manifest keeps the name as typed, apart from outer spaces; only the folder uses the
  // reduced id.
  const ThemeMeta meta{std::string(infra::text::trim(name)), "", "", "1.0"};
  if (auto written =
          infra::fs_atomic::replace_whole(*folder / "theme.json", json::write_pretty(meta));
      !written)
    return std::unexpected("Не удалось записать theme.json: " + written.error());
  if (auto written = infra::fs_atomic::replace_whole(*folder / "style.css", STARTER_CSS); !written)
    return std::unexpected("Не удалось записать style.css: " + written.error());
  // Read back through the function the list uses, so the caller gets the same cleaned and bounded
  // labels that list_themes will show.
  auto info = read_theme_info(*folder);
  if (!info) return std::unexpected("Не удалось создать тему.");
  return *info;
}

std::expected<std::string, std::string> get_theme_css(std::string_view id) {
  const fs::path css = TRY(style_sheet_of(id));
  auto text = infra::file_text::read_text(css, infra::file_text::File::style_sheet);
  if (!text) return std::unexpected("Не удалось прочитать style.css: " + text.error());
  return *text;
}

std::expected<std::string, std::string> get_theme_dir(std::string_view id) {
  const fs::path folder = TRY(existing_theme_folder(id));
  std::error_code ec;
  const fs::path absolute = fs::absolute(folder, ec);
  // If no absolute path can be formed, the path as built is still returned. The lossy conversion
  // is there because the result is text and a path need not be valid UTF-8.
  return infra::utf8::to_lossy((ec ? folder : absolute).string());
}

std::expected<void, std::string> save_custom_theme_css(std::string_view id, std::string_view css) {
  const fs::path folder = TRY(existing_theme_folder(id));
  // A sheet the read would refuse is not written: it would only take the theme's place unread.
  const infra::file_text::File kind = infra::file_text::File::style_sheet;
  if (css.size() > infra::body_bounds::max_bytes(kind))
    return std::unexpected("Не удалось сохранить style.css: " +
                           infra::file_text::too_large(folder / "style.css", kind));
  if (auto written = infra::fs_atomic::replace_whole(folder / "style.css", css); !written)
    return std::unexpected("Не удалось сохранить style.css: " + written.error());
  return {};
}

std::expected<void, std::string> delete_theme(std::string_view id) {
  // Uses themes_path rather than ensure_themes_dir, so a deletion never creates the themes folder.
  const fs::path themes = TRY(themes_path());
  const auto folder = theme_folder(themes, id);
  if (!folder) {
    // An id that climbs out (or names the themes folder itself) is refused, never followed.
    if (infra::fs_query::is_folder(themes / fs::path(std::string(id))))
      return std::unexpected("Недопустимый путь темы.");
    return std::unexpected(theme_missing(id));
  }
  // A plain file of that name is not a theme and is reported as not found instead of being
  // removed.
  if (!infra::fs_query::is_folder(*folder)) return std::unexpected(theme_missing(id));
  std::error_code ec;
  // remove_all never follows the link it is given, so a theme folder that is a link goes as a
  // link: what it points at is not the launcher's.
  fs::remove_all(*folder, ec);
  if (ec) return std::unexpected("Не удалось удалить тему: " + ec.message());
  return {};
}

std::expected<void, std::string> open_themes_folder(platform::Opener& opener) {
  // Created first if needed, so that there is a folder to open before any theme has been made.
  const fs::path dir = TRY(ensure_themes_dir());
  if (auto opened = opener.open(dir); !opened)
    return std::unexpected("Не удалось открыть папку: " + opened.error());
  return {};
}

std::expected<void, std::string> open_theme_css_file(platform::Opener& opener,
                                                     std::string_view id) {
  const fs::path css = TRY(style_sheet_of(id));
  if (auto opened = opener.open(css); !opened)
    return std::unexpected("Не удалось открыть файл: " + opened.error());
  return {};
}

}  // namespace services::themes
