#include "app/game_data_migrate.hpp"

#include <array>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/paths.hpp"
#include "infra/fs_copy.hpp"
#include "infra/fs_query.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "platform/folders.hpp"

namespace app::game_data_migrate {
namespace {

namespace fs = std::filesystem;

// The folders that travel between roots, in the order they are merged.
constexpr std::array<std::string_view, 7> kGameFolders = {
    "libraries", "versions", "assets", "instances", "screenshots", "runtimes", "forge_installers"};

bool is_game_folder_name(std::string_view name) {
  for (auto f : kGameFolders)
    if (f == name) return true;
  return false;
}

bool is_empty_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec) && fs::is_empty(p, ec) && !ec;
}

// The path with links and relative parts resolved as far as it exists.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(p, ec);
  if (ec) r = fs::absolute(p, ec).lexically_normal();
  return r;
}

// True when `inner` is `outer` or lies below it, once both are resolved.
bool is_within(const fs::path& inner, const fs::path& outer) {
  fs::path rel = resolved(inner).lexically_relative(resolved(outer));
  if (rel.empty()) return false;
  return *rel.begin() != "..";
}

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

struct ListFailure {
  bool opening;  // the folder could not be opened, as opposed to an item failing later
  std::error_code error;
};

// Lists the names of a folder first, so moving items out cannot disturb the listing.
std::expected<std::vector<fs::path>, ListFailure> list_names(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::unexpected(ListFailure{true, ec});
  std::vector<fs::path> names;
  for (fs::directory_iterator end; it != end; it.increment(ec))
    names.push_back(it->path().filename());
  if (ec) return std::unexpected(ListFailure{false, ec});
  return names;
}

}  // namespace

bool same_path(const fs::path& a, const fs::path& b) { return path_parts(a) == path_parts(b); }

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

bool dir_has_entries(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  return it != fs::directory_iterator();
}

std::expected<void, std::string> move_path(const fs::path& source, const fs::path& target) {
  // A folder moved into itself would be copied into its own copy without end.
  if (infra::fs_query::is_folder(source) && is_within(target, source))
    return std::unexpected("Нельзя переместить папку " + source.string() +
                           " внутрь неё самой: " + target.string());
  std::error_code ec;
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec)
      return std::unexpected("Не удалось создать папку " + target.parent_path().string() + ": " +
                             ec.message());
  }
  fs::rename(source, target, ec);
  if (!ec) return {};
  // The rename fails across volumes: copy instead and leave the source in place.
  if (infra::fs_query::is_folder(source)) return infra::fs_copy::copy_dir_recursive(source, target);
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
  if (ec)
    return std::unexpected("Не удалось скопировать " + source.string() + " → " + target.string() +
                           ": " + ec.message());
  return {};
}

std::expected<void, std::string> merge_directory(const fs::path& source, const fs::path& target) {
  if (!infra::fs_query::is_folder(source) || !dir_has_entries(source)) return {};
  if (is_within(target, source))
    return std::unexpected("Нельзя перенести папку " + source.string() +
                           " внутрь неё самой: " + target.string());
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return std::unexpected("Не удалось создать " + target.string() + ": " + ec.message());
  auto names = list_names(source);
  if (!names)
    return std::unexpected("Ошибка чтения " + source.string() + ": " +
                           names.error().error.message());
  for (const auto& name : *names) {
    const fs::path from = source / name;
    const fs::path to = target / name;
    if (infra::fs_query::is_folder(from)) {
      if (infra::fs_query::is_folder(to)) {
        if (auto r = merge_directory(from, to); !r) return r;
        if (is_empty_dir(from)) fs::remove(from, ec);
        continue;
      }
      if (infra::fs_query::anything_at(to)) continue;
      if (auto r = move_path(from, to); !r) return r;
    } else {
      if (infra::fs_query::anything_at(to)) continue;
      if (auto r = move_path(from, to); !r) return r;
    }
  }
  return {};
}

std::expected<void, std::string> check_new_game_root(const fs::path& source,
                                                     const fs::path& target) {
  // A new root inside one of the folders that move would receive that folder into itself.
  for (auto name : kGameFolders) {
    const fs::path moved = source / std::string(name);
    if (is_within(target, moved))
      return std::unexpected("Нельзя перенести данные игры: новая папка игры " + target.string() +
                             " находится внутри папки " + moved.string() +
                             " старой папки игры. Выберите другую папку.");
  }
  return {};
}

std::expected<void, std::string> check_game_directory_change(
    const std::optional<std::string>& old_setting, const std::optional<std::string>& new_setting) {
  auto old_root = TRY(game_root_from_directory_setting(old_setting));
  auto new_root = TRY(game_root_from_directory_setting(new_setting));
  if (same_path(old_root, new_root)) return {};
  return check_new_game_root(old_root, new_root);
}

std::expected<void, std::string> migrate_between_game_roots(const fs::path& source,
                                                            const fs::path& target) {
  std::error_code ec_s, ec_t;
  fs::path cs = fs::canonical(source, ec_s);
  fs::path ct = fs::canonical(target, ec_t);
  if (!ec_s && !ec_t) {
    if (cs == ct) return {};
  } else if (same_path(source, target)) {
    return {};
  }
  if (!infra::fs_query::is_folder(source)) return {};
  if (auto allowed = check_new_game_root(source, target); !allowed) return allowed;

  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return std::unexpected("Не удалось создать папку игры: " + ec.message());

  for (auto name : kGameFolders) {
    const fs::path from = source / std::string(name);
    if (!infra::fs_query::is_folder(from)) continue;
    if (auto r = merge_directory(from, target / std::string(name)); !r) return r;
  }

  auto names = list_names(source);
  if (!names) {
    if (names.error().opening) return {};
    return std::unexpected("Ошибка чтения папки игры: " + names.error().error.message());
  }
  for (const auto& name : *names) {
    const fs::path from = source / name;
    if (infra::fs_query::is_folder(from)) continue;
    const std::string text = name.string();
    if (!infra::utf8::is_valid(text)) continue;
    if (is_game_folder_name(text)) continue;
    const fs::path to = target / name;
    if (infra::fs_query::anything_at(to)) continue;
    if (auto r = move_path(from, to); !r) return r;
  }
  return {};
}

std::expected<void, std::string> migrate_game_directory_change(
    const std::optional<std::string>& old_setting, const std::optional<std::string>& new_setting) {
  auto old_root = TRY(game_root_from_directory_setting(old_setting));
  auto new_root = TRY(game_root_from_directory_setting(new_setting));
  if (!same_path(old_root, new_root)) {
    if (auto r = migrate_between_game_roots(old_root, new_root); !r) return r;
  }
  return {};
}

}  // namespace app::game_data_migrate
