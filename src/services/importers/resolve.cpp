/*
 * Turns a launcher kind and an optional typed path into a root and an instances folder. A missing
 * path is replaced by the kind's usual folder, an open kind is settled from the folder itself, and
 * then the rule of that kind checks the result. The usual-folder lookup calls
 * normalize_launcher_path again for its candidates, so the two functions recurse into each other;
 * this ends because a candidate is never empty text.
 */
#include "services/importers/resolve.hpp"

#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/importers/detect.hpp"
#include "services/importers/fs_probe.hpp"
#include "services/importers/path_rules.hpp"
#include "services/importers/usual_folders.hpp"

namespace services::importers {
namespace {

namespace fs = std::filesystem;
using enum ExternalLauncherType;

FoldersOrMessage apply_rule(ExternalLauncherType kind, const fs::path& p) {
  switch (kind) {
    case multi_m_c:
    case prism_launcher:
      return normalize_multimc_like_path(kind, p);
    case a_t_launcher:
      return normalize_atlauncher_path(p);
    case g_d_launcher:
      return normalize_gdlauncher_path(p);
    case curse_forge:
      return normalize_curseforge_path(p);
    case auto_detect:
    case unknown:
      break;
  }
  // A kind still unknown after recognition ends here, so the user reads that the folder was not
  // recognised.
  return std::unexpected("Не удалось определить тип лаунчера по указанному пути.");
}

}  // namespace

std::expected<NormalizedLauncherPath, std::string> normalize_launcher_path(
    ExternalLauncherType kind, std::optional<std::string_view> path) {
  // A path of blanks counts as no path.
  const std::string_view trimmed = path ? infra::text::trim(*path) : std::string_view();
  if (trimmed.empty()) {
    if (kind == auto_detect)
      return std::unexpected(
          "Не указан путь к лаунчеру. Укажите корень лаунчера или папку instances.");
    // A launcher of a known kind that keeps its usual folder needs no path.
    if (auto usual = default_launcher_path(kind)) return normalize_launcher_path(kind, *usual);
    // Unknown also ends here, as it has no usual folder.
    return std::unexpected("Не указан путь к лаунчеру.");
  }
  const fs::path p{std::string(trimmed)};
  // Recognition never answers auto, so this settles the kind in one step.
  if (kind == auto_detect || kind == unknown) kind = autodetect_launcher_type(p);
  auto folders = TRY(apply_rule(kind, p));
  // The kind returned is the settled one, so a caller that asked for auto learns what was found.
  return NormalizedLauncherPath{.root = text_of(folders.root),
                                .instances_dir = text_of(folders.instances),
                                .launcher_type = kind};
}

}  // namespace services::importers
