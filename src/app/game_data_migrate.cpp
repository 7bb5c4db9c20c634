/*
 * Turns the folder setting into a path, and compares paths in two ways: by their written parts,
 * which needs no disk, and by what they resolve to, which follows links. The setting functions
 * fail only when a system folder they need cannot be found.
 */
#include "app/game_data_migrate.hpp"

#include <string_view>
#include <system_error>
#include <vector>

#include "infra/text.hpp"
#include "platform/folders.hpp"

namespace app::game_data_migrate {
namespace {

namespace fs = std::filesystem;

// The path with links and relative parts resolved as far as it exists.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(p, ec);
  // After an error, such as a loop of links, only the text counts: ".." is folded without
  // following links.
  if (ec) r = fs::absolute(p, ec).lexically_normal();
  return r;
}

// A leading "." is kept, so "./a" and "a" differ, while "a/./b" and "a/b" give the same parts;
// ".." is not resolved.
std::vector<std::string> path_parts(const fs::path& p) {
  std::vector<std::string> parts;
  bool first = true;
  for (const auto& part : p) {
    std::string s = part.string();
    // Empty parts come from trailing separators; "." inside a path names nothing new.
    if (s.empty() || (s == "." && !first)) continue;
    parts.push_back(std::move(s));
    first = false;
  }
  return parts;
}

}  // namespace

bool same_path(const fs::path& a, const fs::path& b) { return path_parts(a) == path_parts(b); }

bool same_root(const fs::path& a, const fs::path& b) {
  std::error_code ec_a, ec_b;
  const fs::path ca = fs::canonical(a, ec_a);
  const fs::path cb = fs::canonical(b, ec_b);
  // canonical needs an existing path, so one missing side sends both to the written comparison.
  if (!ec_a && !ec_b) return ca == cb;
  return same_path(a, b);
}

bool is_within(const fs::path& inner, const fs::path& outer) {
  fs::path rel = resolved(inner).lexically_relative(resolved(outer));
  if (rel.empty()) return false;
  // Equal paths give ".", which counts as within; "/a/b" against "/a/c" gives "../b", which does
  // not. Comparing the whole part keeps a folder named "..x" inside.
  return *rel.begin() != "..";
}

std::expected<fs::path, std::string> game_root_from_directory_setting(
    const std::optional<std::string>& setting) {
  if (setting) {
    std::string_view trimmed = infra::text::trim(*setting);
    if (!trimmed.empty()) return fs::path(std::string(trimmed));
  }
  auto data = platform::data_dir();
  if (!data) return std::unexpected("Не удалось получить системную папку данных");
  return *data / "Quarnel" / "game";
}

std::expected<std::optional<std::string>, std::string> absolute_game_directory(
    const std::optional<std::string>& setting) {
  if (!setting) return setting;
  const std::string_view trimmed = infra::text::trim(*setting);
  if (trimmed.empty() || fs::path(trimmed).is_absolute()) return setting;
  const auto home = platform::home_dir();
  if (!home)
    return std::unexpected("Не удалось получить домашнюю папку, чтобы дополнить путь папки игры " +
                           std::string(trimmed) + ". Укажите полный путь.");
  std::string_view rest = trimmed;
  if (rest == "~")
    rest = {};
  else if (rest.starts_with("~/"))
    rest = rest.substr(2);
  // With the home "/home/u", "~" gives "/home/u/" and the loop below takes the slash off; "../x"
  // folds to "/home/x".
  std::string absolute = (*home / std::string(rest)).lexically_normal().string();
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  return absolute;
}

bool dir_has_entries(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // A missing or unreadable folder answers false too, so false does not prove the folder empty.
  if (ec) return false;
  return it != fs::directory_iterator();
}

}  // namespace app::game_data_migrate
