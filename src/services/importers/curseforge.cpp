/*
 * Accepts either the CurseForge root or its Instances folder and returns both, or a message for
 * the user when the path does not fit.
 */
#include "infra/fs_query.hpp"
#include "services/importers/fs_probe.hpp"
#include "services/importers/path_rules.hpp"

namespace services::importers {

namespace fs = std::filesystem;

FoldersOrMessage normalize_curseforge_path(const fs::path& p) {
  if (!infra::fs_query::exists(p))
    return std::unexpected("Путь не найден. Укажите корень CurseForge или папку Instances.");
  // A picked instances folder is returned as given, not rebuilt from its parent, so its spelling
  // is kept.
  if (name_is(p, "instances")) {
    if (!has_parent(p)) return std::unexpected("Папка Instances не должна быть корнем диска.");
    return LauncherFolders{parent_of(p), p};
  }
  const fs::path instances = p / "Instances";
  if (!infra::fs_query::is_folder(instances))
    return std::unexpected(
        "Не найдена папка Instances. Укажите корень CurseForge (…/curseforge/minecraft) или "
        "…/Instances.");
  return LauncherFolders{p, instances};
}

}  // namespace services::importers
