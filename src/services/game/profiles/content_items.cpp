/*
 * Lists, switches, deletes and reorders the mods, resource packs and shader packs of an instance.
 * A mod's state lies in its file name alone, a resource pack's also in the id list of options.txt,
 * and a shader pack's also in a selection that names one pack. Calls that change something take
 * the instance hold before they look up the folder and keep it to the end; listings take none.
 * Files are changed before the options, and a failure in the second step does not undo the first.
 */
#include "services/game/profiles/content_items.hpp"

#include <algorithm>
#include <functional>
#include <system_error>
#include <utility>

#include "app/path_component.hpp"
#include "infra/debug_form.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/game/options_txt/resource_packs.hpp"
#include "services/game/options_txt/shader_selection.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/folder_name.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::profiles {

namespace fs = std::filesystem;
namespace opts = services::game::options_txt;
using models::profile::ProfileItemEntry;

namespace {

// Appended to the full file name, so "a.jar" becomes "a.jar.disabled". The comparison is
// case-sensitive.
constexpr std::string_view kDisabled = ".disabled";

enum class Category { mods, resourcepacks, shaderpacks };

// The last return stands for "shaderpacks" only because the input comes from
// profile_content_subdir, which yields three names. A fourth subfolder there needs a branch here.
Category category_of(const std::string& subdir) {
  if (subdir == "mods") return Category::mods;
  if (subdir == "resourcepacks") return Category::resourcepacks;
  return Category::shaderpacks;
}

// Steps every operation starts with: the instance folder, which must exist.
std::expected<fs::path, std::string> present_instance_folder(std::string_view id, Lookup lookup) {
  auto dir = TRY(find_instance_dir(id, lookup));
  std::error_code ec;
  // Looks at the entry itself without following it, so a link whose target is gone still counts as
  // present here.
  if (!dir || !fs::exists(fs::symlink_status(*dir, ec)))
    return std::unexpected("Папка сборки не найдена");
  return std::move(*dir);
}

// Keeps the instance beside the category folder because options.txt lies in the instance, not in
// the subfolder.
struct CategoryFolder {
  fs::path instance;
  fs::path folder;
  Category category;
};

std::expected<CategoryFolder, std::string> category_folder(std::string_view id,
                                                           std::string_view category,
                                                           Lookup lookup) {
  // Looked up before the category is checked, so a missing instance is reported first. The
  // category folder itself is not tested here and may be absent.
  fs::path instance = TRY(present_instance_folder(id, lookup));
  const std::string subdir = TRY(profile_content_subdir(category));
  fs::path folder = instance / subdir;
  return CategoryFolder{std::move(instance), std::move(folder), category_of(subdir)};
}

// The found file's name when it is text, else the name the page gave.
std::string current_file_name(const fs::path& found, std::string_view given) {
  std::string name = found.filename().string();
  return infra::utf8::is_valid(name) ? name : std::string(given);
}

std::string quoted(const fs::path& path) { return infra::debug_form::debug_quoted(path.string()); }

// Moves `from` to `to` unless they are the same path; a taken `to` is refused.
std::expected<void, std::string> rename_to(const fs::path& from, const fs::path& to,
                                           std::string_view verb) {
  // Makes switching to the state an item already has a success; without it the next test would
  // find the file itself and refuse.
  if (from == to) return {};
  // Needed because a rename on this system silently replaces a file that already has the new name.
  if (infra::fs_query::anything_at(to))
    return std::unexpected("Файл с таким именем уже существует");
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec)
    return std::unexpected("Не удалось " + std::string(verb) + " файл " + quoted(from) + ": " +
                           ec.message());
  return {};
}

// The file a switch or a deletion acts on. The page names an item by its display name, so with
// both "x" and "x.disabled" there the name stands for two rows; acting on either file could be
// the other row's, so the action is refused.
std::expected<fs::path, std::string> item_to_act_on(const fs::path& folder, std::string_view name) {
  const auto found = resolve_profile_item_path(folder, name);
  if (!found) return std::unexpected("Файл не найден в сборке");
  if (infra::fs_query::is_file(folder / std::string(name)) &&
      infra::fs_query::is_file(folder / (std::string(name) + std::string(kDisabled))))
    return std::unexpected("Файл с таким именем уже существует");
  return *found;
}

struct ReadMessages {
  std::string_view folder;  // the folder could not be opened
  std::string_view entry;   // a step through it failed
};

// Calls `take` with the name of every file in `folder` whose name is text.
std::expected<void, std::string> each_file_name(
    const fs::path& folder, ReadMessages messages,
    const std::function<void(const std::string&)>& take) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::unexpected(std::string(messages.folder) + ec.message());
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string file_name = it->path().filename().string();
    if (infra::fs_query::is_file(it->path()) && infra::utf8::is_valid(file_name)) take(file_name);
  }
  // Without this check a walk that broke off would pass for a complete listing.
  if (ec) return std::unexpected(std::string(messages.entry) + ec.message());
  return {};
}

bool listed_as_on(Category category, const std::string& file_name, const opts::PackIds& ids,
                  const opts::ShaderPackSelection& shaders) {
  // The suffix outweighs the options: a file with it is off even when options.txt or the shader
  // selection still names it.
  if (file_name.ends_with(kDisabled)) return false;
  switch (category) {
    case Category::mods:
      return true;
    case Category::resourcepacks:
      return opts::resource_pack_enabled_in_options(ids, file_name);
    case Category::shaderpacks:
      // Both parts must hold: shaders switched on, and this pack the one selected. At most one
      // display name can therefore be on.
      return shaders.enabled && shaders.shader_pack == profile_item_display_name(file_name);
  }
  return false;
}

// Active packs by their place in the id list, top-most first; packs without an id after them by
// name; switched-off packs last by name.
void sort_resource_packs(std::vector<ProfileItemEntry>& items, const opts::PackIds& ids) {
  // Gives the index of the first id that stands for this file name.
  auto position = [&](const std::string& name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < ids.size(); ++i)
      if (opts::resource_pack_filename_from_options_id(ids[i]) == name) return i;
    return std::nullopt;
  };
  auto rank = [&](const ProfileItemEntry& e) {
    // A switched-off pack is not looked up, so an id left behind in the list cannot lift it out of
    // the last group.
    const auto pos = e.enabled ? position(e.name) : std::nullopt;
    const int group = !e.enabled ? 2 : pos ? 0 : 1;
    // Later ids are higher packs, so they sort first.
    const std::size_t order = pos ? ids.size() - *pos : 0;
    // Pairs compare by group first, then by order. With three ids, the pack at index 2 gets {0, 1}
    // and the one at index 0 gets {0, 3}, so the later id is listed first.
    return std::pair{group, order};
  };
  std::ranges::stable_sort(items, [&](const ProfileItemEntry& a, const ProfileItemEntry& b) {
    const auto ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    // Equal ranks in group 0 mean the same id and so the same name, which leaves nothing to
    // compare; the other two groups carry order 0 and are decided by name.
    return ra.first != 0 && a.name < b.name;
  });
}

}  // namespace

// Takes singular and plural words but returns only fixed folder names, so the caller's text never
// becomes part of a path.
std::expected<std::string, std::string> profile_content_subdir(std::string_view category) {
  if (category == "mod" || category == "mods") return "mods";
  if (category == "resourcepack" || category == "resourcepacks") return "resourcepacks";
  if (category == "shader" || category == "shaderpack" || category == "shaderpacks")
    return "shaderpacks";
  return std::unexpected("Неизвестная категория контента: " + std::string(category) +
                         ". Ожидается mod, resourcepack или shader.");
}

// Strips one suffix, not all: "a.jar.disabled.disabled" gives "a.jar.disabled". The result is a
// view into the argument and is valid only as long as that text.
std::string_view profile_item_display_name(std::string_view file_name) {
  if (file_name.ends_with(kDisabled)) file_name.remove_suffix(kDisabled.size());
  return file_name;
}

// Refuses a name that is not a single path component, so the result stays directly inside folder.
std::optional<fs::path> resolve_profile_item_path(const fs::path& folder, std::string_view name) {
  if (!app::paths::validate_path_component(name)) return std::nullopt;
  const std::string_view display = profile_item_display_name(name);
  // The exact name goes first, then the enabled form, then the disabled one. "a.jar" thus finds
  // "a.jar.disabled" when only that exists, and "a.jar.disabled" finds "a.jar" after a switch the
  // caller has not seen.
  const std::string candidates[] = {
      std::string(name), std::string(display),
      std::string(profile_item_display_name(display)) + std::string(kDisabled)};
  // The name ".disabled" has an empty display name, which would join to the folder itself; the
  // empty test leaves it out.
  for (const std::string& candidate : candidates)
    if (!candidate.empty() && infra::fs_query::is_file(folder / candidate))
      return folder / candidate;
  return std::nullopt;
}

std::expected<std::vector<ProfileItemEntry>, std::string> list_profile_items(
    std::string_view id, std::string_view category) {
  const CategoryFolder target = TRY(category_folder(id, category, Lookup::to_read));
  std::error_code ec;
  // An absent category folder is an empty list, and it is tested before the options are read, so
  // trouble with those cannot fail it.
  if (!fs::exists(fs::symlink_status(target.folder, ec))) return std::vector<ProfileItemEntry>{};

  const fs::path options = target.instance / "options.txt";
  opts::PackIds ids;
  // Options are read only for the category that depends on them, so an options file that cannot be
  // read does not stop the mods from being listed.
  if (target.category == Category::resourcepacks) ids = TRY(opts::read_resource_packs(options));
  opts::ShaderPackSelection shaders;
  if (target.category == Category::shaderpacks)
    shaders = TRY(opts::read_shader_pack_selection(target.instance));

  std::vector<ProfileItemEntry> items;
  TRY(each_file_name(target.folder,
                     {"Ошибка чтения папки сборки: ", "Ошибка чтения файла сборки: "},
                     [&](const std::string& file_name) {
                       // The suffix is dropped from the name, so "x" and "x.disabled" side by side
                       // give two rows both named "x".
                       items.push_back({std::string(profile_item_display_name(file_name)),
                                        listed_as_on(target.category, file_name, ids, shaders)});
                     }));

  auto by_name = [](const ProfileItemEntry& a, const ProfileItemEntry& b) {
    return a.name < b.name;
  };
  // Without ids there is no pack order to follow, so resource packs are sorted by name like mods.
  if (target.category == Category::mods ||
      (target.category == Category::resourcepacks && ids.empty()))
    std::ranges::stable_sort(items, by_name);
  else if (target.category == Category::shaderpacks)
    std::ranges::stable_sort(items, [&](const ProfileItemEntry& a, const ProfileItemEntry& b) {
      if (a.enabled != b.enabled) return a.enabled;
      return by_name(a, b);
    });
  else
    sort_resource_packs(items, ids);
  return items;
}

std::expected<std::vector<std::string>, std::string> list_game_root_item_names(
    std::string_view category) {
  const fs::path folder =
      TRY(services::game::settings::game_root_dir()) / TRY(profile_content_subdir(category));
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(folder, ec))) return std::vector<std::string>{};
  std::vector<std::string> names;
  TRY(each_file_name(folder, {"Ошибка чтения общей папки: ", "Ошибка чтения общей папки: "},
                     [&](const std::string& file_name) {
                       names.emplace_back(profile_item_display_name(file_name));
                     }));
  // Sorted first because unique removes only neighbouring duplicates. Here "x" and "x.disabled"
  // end up as one name, unlike in list_profile_items.
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::expected<void, std::string> set_profile_item_enabled(std::string_view id,
                                                          std::string_view category,
                                                          std::string_view name, bool enabled) {
  // Not used by name again, but its lifetime matters: it must come before the lookup, so that the
  // folder found is not renamed by another holder before the work is done.
  const auto hold = TRY(services::game::settings::hold_instance(id));
  const CategoryFolder target = TRY(category_folder(id, category, Lookup::to_change));
  const auto found = TRY(item_to_act_on(target.folder, name));
  // Taken from the file found, not from the name given, so it matches what is on disk.
  const std::string display(profile_item_display_name(current_file_name(found, name)));

  // Switching a shader pack off changes only the selection and leaves the file name alone.
  // Switching it on also removes a ".disabled" suffix, if there is one.
  if (target.category == Category::shaderpacks) {
    if (enabled) {
      // Comes before the selection is written, so a refused rename leaves the previous selection
      // in force.
      TRY(rename_to(found, target.folder / std::string(profile_item_display_name(display)),
                    "включить"));
      return opts::write_shader_pack_selection(target.instance, {display, true});
    }
    auto selection = TRY(opts::read_shader_pack_selection(target.instance));
    // Another pack is selected, so there is nothing to switch off; writing here would replace that
    // pack's selection.
    if (selection.shader_pack != display) return {};
    return opts::write_shader_pack_selection(target.instance, {display, false});
  }

  // Stripped once more for a file with a doubled suffix: "a.jar.disabled.disabled" has the display
  // name "a.jar.disabled" and is switched on as "a.jar". In the plain case "a.jar" is unchanged
  // here and gains the suffix when switched off.
  std::string wanted(profile_item_display_name(display));
  if (!enabled) wanted += kDisabled;
  TRY(rename_to(found, target.folder / wanted, enabled ? "включить" : "отключить"));
  if (target.category != Category::resourcepacks) return {};
  const fs::path options = target.instance / "options.txt";
  const auto ids = TRY(opts::read_resource_packs(options));
  return opts::write_resource_packs(
      options, enabled ? opts::add_resource_pack_to_options(ids, display)
                       : opts::remove_resource_pack_from_options(ids, display));
}

std::expected<void, std::string> delete_item(std::string_view id, std::string_view category,
                                             std::string_view name) {
  const auto hold = TRY(services::game::settings::hold_instance(id));
  const CategoryFolder target = TRY(category_folder(id, category, Lookup::to_change));
  // An item that is already gone counts as deleted, so a repeated request succeeds. The next call
  // looks it up again because it also refuses a name that stands for two files.
  if (!resolve_profile_item_path(target.folder, name)) return {};
  const fs::path found = TRY(item_to_act_on(target.folder, name));
  std::error_code ec;
  fs::remove(found, ec);
  if (ec) return std::unexpected("Не удалось удалить файл " + quoted(found) + ": " + ec.message());

  if (target.category == Category::shaderpacks)
    return opts::clear_shader_pack_if_matches(target.instance, name);
  if (target.category == Category::resourcepacks) {
    const fs::path options = target.instance / "options.txt";
    const auto ids = TRY(opts::read_resource_packs(options));
    const auto kept = opts::remove_resource_pack_from_options(ids, name);
    // Written only when an id was really dropped, so deleting a pack that was not in the list
    // leaves options.txt untouched.
    if (kept != ids) return opts::write_resource_packs(options, kept);
  }
  return {};
}

// Renames no files and writes only once the whole list of names has passed its checks, so one bad
// name leaves options.txt as it was.
std::expected<void, std::string> reorder_profile_resource_packs(
    std::string_view id, const std::vector<std::string>& names) {
  const auto hold = TRY(services::game::settings::hold_instance(id));
  const fs::path instance = TRY(present_instance_folder(id, Lookup::to_change));
  const fs::path folder = instance / "resourcepacks";
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return std::unexpected("Папка resourcepacks не найдена");
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // Searches just the names before this one. For "a", "b", "a" the third is found at index 0 and
    // refused; at index 0 the range is empty and passes.
    if (std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), name) !=
        names.begin() + static_cast<std::ptrdiff_t>(i))
      return std::unexpected("Повторяющийся ресурспак в порядке: " + name);
    const auto found = resolve_profile_item_path(folder, name);
    if (!found) return std::unexpected("Ресурспак не найден: " + name);
    // Tests the file found, because the name "x" also resolves to "x.disabled" when that is the
    // only one there.
    if (current_file_name(*found, name).ends_with(kDisabled))
      return std::unexpected("Нельзя менять порядок отключённого ресурспака: " + name);
  }
  const fs::path options = instance / "options.txt";
  const auto ids = TRY(opts::read_resource_packs(options));
  return opts::write_resource_packs(options, opts::merge_resource_pack_order(ids, names));
}

}  // namespace services::game::profiles
