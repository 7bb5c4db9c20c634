#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "services/importers/fs_probe.hpp"
#include "services/importers/path_rules.hpp"

namespace services::importers {

namespace fs = std::filesystem;

FoldersOrMessage normalize_gdlauncher_path(const fs::path& p) {
  if (!infra::fs_query::exists(p))
    return std::unexpected(
        "Путь не найден. Укажите корень GDLauncher (Next/Carbon) или папку instances.");
  auto root = TRY(root_above_instances(p));
  // The newer releases keep their instances under "data".
  for (const fs::path& instances : {root / "instances", root / "data" / "instances"})
    if (infra::fs_query::is_folder(instances)) return LauncherFolders{root, instances};
  return std::unexpected(
      "Не найдена папка instances. Укажите корень GDLauncher (Next/Carbon) или папку instances.");
}

}  // namespace services::importers
