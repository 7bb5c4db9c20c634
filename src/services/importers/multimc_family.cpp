#include <system_error>

#include "infra/file_text.hpp"
#include "infra/fs_query.hpp"
#include "infra/text.hpp"
#include "services/importers/cfg_kv.hpp"
#include "services/importers/fs_probe.hpp"
#include "services/importers/meta_values.hpp"
#include "services/importers/path_rules.hpp"

namespace services::importers {
namespace {

namespace fs = std::filesystem;

// Only this many readable entries are examined, so a large folder costs no more than that.
constexpr int kInstanceProbeLimit = 40;

bool holds_instance_folder(const fs::path& p) {
  std::error_code ec;
  fs::directory_iterator it(p, ec);
  if (ec) return false;
  int counted = 0;
  for (fs::directory_iterator end; it != end && counted < kInstanceProbeLimit; it.increment(ec)) {
    ++counted;
    const fs::path entry = it->path();
    if (infra::fs_query::is_folder(entry) && (infra::fs_query::is_file(entry / "instance.cfg") ||
                                              infra::fs_query::is_file(entry / "mmc-pack.json")))
      return true;
  }
  return false;
}

}  // namespace

FoldersOrMessage normalize_multimc_like_path(ExternalLauncherType kind, const fs::path& p) {
  if (!infra::fs_query::exists(p))
    return std::unexpected("Путь не найден. Укажите папку лаунчера или папку instances.");

  if (name_is(p, "instances") || holds_instance_folder(p)) {
    if (!has_parent(p)) return std::unexpected("Папка instances не должна быть корнем диска.");
    return LauncherFolders{parent_of(p), p};
  }

  const fs::path config =
      p / (kind == ExternalLauncherType::prism_launcher ? "prismlauncher.cfg" : "multimc.cfg");
  constexpr auto config_kind = infra::file_text::File::launcher_config;
  auto text = infra::file_text::read_text(config, config_kind);
  if (!text && text.error() == infra::file_text::too_large(config, config_kind))
    return std::unexpected("Не удалось прочитать конфиг лаунчера (InstanceDir): " + text.error());
  if (!text) return std::unexpected("Не удалось прочитать конфиг лаунчера (InstanceDir).");

  fs::path instances = p / "instances";
  for (const auto& [key, value] : parse_cfg_kv(*text)) {
    if (!infra::text::equals_ascii_ci(key, "InstanceDir")) continue;
    // An absolute value replaces the root; an empty one leaves the root itself. A value with a
    // NUL names no folder: the system would read it only up to the NUL.
    instances = fits_in_path(value) ? p / value : fs::path();
    break;
  }
  if (!infra::fs_query::is_folder(instances))
    return std::unexpected(
        "Не найдена папка instances. Укажите корень PrismLauncher/MultiMC или саму папку "
        "instances.");
  return LauncherFolders{p, instances};
}

}  // namespace services::importers
