/*
 * Lists the instances of another launcher: the base folder is resolved, the kind found picks a
 * scanner, and the shared scan walks the instances folder one level deep, describes each
 * recognised folder and sorts the result. The two scanners differ in what they accept as an
 * instance and where they look for an icon. A folder that cannot be resolved or opened fails the
 * whole call with a message for the user.
 */
#include "services/importers/scan.hpp"

#include <algorithm>
#include <functional>
#include <system_error>

#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "infra/unicode_case.hpp"
#include "infra/utf8.hpp"
#include "services/importers/cfg_kv.hpp"
#include "services/importers/fs_probe.hpp"
#include "services/importers/instance_meta.hpp"
#include "services/importers/instance_probe.hpp"
#include "services/importers/meta_values.hpp"
#include "services/importers/resolve.hpp"

namespace services::importers {
namespace {

namespace fs = std::filesystem;
using enum ExternalLauncherType;

// The two questions on which the scanners differ. Both are asked while scan runs and the scanner
// is not kept afterwards, so they may hold references to the caller's arguments.
struct Scanner {
  std::function<bool(const fs::path&)> recognises;
  std::function<std::optional<fs::path>(const fs::path&)> find_icon;
};

// "icon.png" in the instance, in its "minecraft" and in its ".minecraft" folder, in that order.
std::optional<fs::path> own_icon(const fs::path& instance, bool skip_non_utf8) {
  for (const fs::path& icon : {instance / "icon.png", instance / "minecraft" / "icon.png",
                               instance / ".minecraft" / "icon.png"}) {
    // With the flag set, a path that is not UTF-8 is passed over and the next place is tried.
    // Without it the path is kept, since describe can still embed the picture without giving its
    // path.
    if (skip_non_utf8 && !infra::utf8::is_valid(icon.string())) continue;
    if (infra::fs_query::is_file(icon)) return icon;
  }
  return std::nullopt;
}

// Builds the record from the metadata, the mods count and the folder's own time. The name falls
// back to the folder name when the metadata has none, so display_name needs no check for a missing
// value.
ImportableInstance describe(ExternalLauncherType kind, const fs::path& folder,
                            const std::optional<fs::path>& icon) {
  const InstanceLoaderMeta meta = read_instance_loader_meta(kind, folder);
  ImportableInstance item;
  item.id = lossy_name_of(folder);
  item.launcher_type = kind;
  item.path = text_of(folder);
  item.display_name = meta.name.value_or(item.id);
  item.loader = meta.loader;
  item.game_version = meta.game_version;
  // The two icon fields are filled independently: the path needs valid UTF-8 to travel as text,
  // while the data URI is made from the file itself. Either may be missing without the other.
  if (icon) {
    if (infra::utf8::is_valid(icon->string())) item.icon_path = icon->string();
    if (auto uri = image_path_to_data_uri(*icon)) item.icon_data_uri = std::move(*uri);
  }
  const ModsSize mods = dir_size_and_mods_count(folder);
  item.approx_size_bytes = mods.total_bytes;
  item.mods_count = mods.files;
  item.last_modified = unix_mtime(folder);
  return item;
}

ImportableList scan(ExternalLauncherType kind, const fs::path& instances, const Scanner& scanner) {
  if (!infra::fs_query::is_folder(instances)) return std::unexpected("Папка instances не найдена");
  // The error code overloads keep an unreadable folder from throwing; the failure comes back as a
  // message instead.
  std::error_code ec;
  fs::directory_iterator it(instances, ec);
  if (ec) return std::unexpected("Не удалось прочитать папку instances: " + ec.message());

  std::vector<ImportableInstance> found;
  // A failing step of the listing ends it; what was listed so far is kept.
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    const fs::path folder = it->path();
    if (!infra::fs_query::is_folder(folder) || !scanner.recognises(folder)) continue;
    found.push_back(describe(kind, folder, scanner.find_icon(folder)));
  }

  // Lower-case keys are made once per item, not at each comparison. Indices are sorted rather than
  // the records, so keys[i] keeps belonging to found[i] throughout. Names "beta", "Alpha", "alpha"
  // give the order 1, 2, 0 and the list "Alpha", "alpha", "beta".
  std::vector<std::string> keys;
  keys.reserve(found.size());
  for (const auto& item : found) keys.push_back(infra::unicode_case::to_lower(item.display_name));
  std::vector<std::size_t> order(found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::ranges::stable_sort(order, {}, [&](std::size_t i) -> const std::string& { return keys[i]; });
  std::vector<ImportableInstance> sorted;
  sorted.reserve(found.size());
  // Each index occurs once in the order, so no record is moved from twice.
  for (std::size_t i : order) sorted.push_back(std::move(found[i]));
  return sorted;
}

}  // namespace

ImportableList scan_multimc_like_instances(ExternalLauncherType kind, const fs::path& root,
                                           const fs::path& instances) {
  Scanner scanner;
  scanner.recognises = [](const fs::path& d) {
    return infra::fs_query::is_file(d / "instance.cfg") ||
           infra::fs_query::is_file(d / "mmc-pack.json");
  };
  // An icon inside the instance wins over the gallery. Holding root by reference is fine here
  // because the scanner does not outlive this call.
  scanner.find_icon = [&root](const fs::path& d) -> std::optional<fs::path> {
    if (auto icon = own_icon(d, false)) return icon;
    // Icons chosen from the launcher's gallery live in root/icons, named by their key.
    auto key = instance_cfg_value(d, "iconkey");
    // The key has to be a plain name: with a slash it would point to another folder than
    // root/icons. An unusable key means no icon, and the instance is still listed.
    if (!key || key->find('/') != std::string::npos || !fits_in_path(*key) ||
        !infra::fs_query::is_folder(root / "icons"))
      return std::nullopt;
    for (const fs::path& candidate : icon_file_from_key(root / "icons", *key))
      if (infra::fs_query::is_file(candidate)) return candidate;
    return std::nullopt;
  };
  return scan(kind, instances, scanner);
}

// A "mods" or ".minecraft" folder is enough without any metadata; otherwise one of the listed
// files must be present.
ImportableList scan_generic_instances(ExternalLauncherType kind, const fs::path& instances) {
  Scanner scanner;
  scanner.recognises = [](const fs::path& d) {
    if (infra::fs_query::is_folder(d / "mods") || infra::fs_query::is_folder(d / ".minecraft"))
      return true;
    for (const char* file : {"minecraftinstance.json", "manifest.json", "instance.cfg",
                             "mmc-pack.json", "instance.json", "config.json"})
      if (infra::fs_query::is_file(d / file)) return true;
    return false;
  };
  scanner.find_icon = [](const fs::path& d) { return own_icon(d, true); };
  return scan(kind, instances, scanner);
}

ImportableList list_importable_instances(ExternalLauncherType kind,
                                         std::optional<std::string_view> base_path) {
  auto resolved = TRY(normalize_launcher_path(kind, base_path));
  // From here on the kind found counts, not the one asked for, which may have been auto.
  const ExternalLauncherType found = resolved.launcher_type;
  if (is_multimc_family(found))
    return scan_multimc_like_instances(found, resolved.root, resolved.instances_dir);
  if (found == a_t_launcher || found == g_d_launcher || found == curse_forge)
    return scan_generic_instances(found, resolved.instances_dir);
  // Resolution already refuses a kind left unknown, so this covers a kind that has path rules but
  // no scanner.
  return std::unexpected("Неподдерживаемый тип лаунчера");
}

}  // namespace services::importers
