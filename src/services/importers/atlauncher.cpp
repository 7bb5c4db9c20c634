/*
 * Turns a picked path, either the launcher root or its instances folder, into the pair of both
 * folders, or a message for the user.
 */
#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "services/importers/fs_probe.hpp"
#include "services/importers/path_rules.hpp"

namespace services::importers {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> root_above_instances(const fs::path& p) {
  if (!name_is(p, "instances")) return p;
  if (!has_parent(p)) return std::unexpected("Папка instances не должна быть корнем диска.");
  return parent_of(p);
}

FoldersOrMessage normalize_atlauncher_path(const fs::path& p) {
  if (!infra::fs_query::exists(p))
    return std::unexpected("Путь не найден. Укажите корень ATLauncher или папку instances.");
  auto root = TRY(root_above_instances(p));
  // Rebuilt from the root whichever folder was picked, so the check below also refuses a plain
  // file named "instances".
  const fs::path instances = root / "instances";
  if (!infra::fs_query::is_folder(instances))
    return std::unexpected(
        "Не найдена папка instances. Укажите корень ATLauncher или саму папку instances.");
  return LauncherFolders{root, instances};
}

}  // namespace services::importers
