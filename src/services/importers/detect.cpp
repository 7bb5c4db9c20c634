#include "services/importers/detect.hpp"

#include "infra/fs_query.hpp"
#include "infra/unicode_case.hpp"
#include "services/importers/fs_probe.hpp"

namespace services::importers {

namespace fs = std::filesystem;
using enum ExternalLauncherType;

ExternalLauncherType autodetect_launcher_type(const fs::path& p) {
  // A config file of the MultiMC family wins over every other sign.
  if (infra::fs_query::is_file(p / "prismlauncher.cfg")) return prism_launcher;
  if (infra::fs_query::is_file(p / "multimc.cfg")) return multi_m_c;

  // An instances folder is recognised by the launcher folder it sits in, climbing while the
  // folder names are "instance" or "instances".
  const std::string lower = infra::unicode_case::to_lower(name_of(p));
  if ((lower == "instance" || lower == "instances") && has_parent(p)) {
    const ExternalLauncherType parent = autodetect_launcher_type(parent_of(p));
    if (parent != unknown) return parent;
  }

  if (infra::fs_query::is_folder(p / "Instances") && name_is(p, "minecraft")) return curse_forge;
  // An instances folder under no recognised launcher counts as the CurseForge app's.
  if (name_is(p, "instances") && infra::fs_query::is_folder(p)) return curse_forge;
  if (infra::fs_query::is_folder(p / "instances") &&
      infra::fs_query::is_file(p / "ATLauncher.conf"))
    return a_t_launcher;
  if (infra::fs_query::is_folder(p / "instances") && infra::fs_query::is_file(p / "settings.json"))
    return g_d_launcher;
  if (infra::fs_query::is_folder(p / "data" / "instances")) return g_d_launcher;
  return unknown;
}

}  // namespace services::importers
