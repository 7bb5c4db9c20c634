/*
 * Finds a launcher's folder when the user gave no path. Candidates are built for the kind from the
 * data, configuration and home folders, and the first one that normalize_launcher_path accepts is
 * returned. Candidates thus pass the same rules as a typed path, and a leftover folder that fails
 * them does not hide a later one.
 */
#include "services/importers/usual_folders.hpp"

#include <filesystem>
#include <vector>

#include "infra/utf8.hpp"
#include "platform/folders.hpp"
#include "services/importers/resolve.hpp"

namespace services::importers {
namespace {

namespace fs = std::filesystem;
using enum ExternalLauncherType;

// A folder below one of the user's folders; none when that folder is not known.
void add_below(std::vector<fs::path>& out, const std::optional<fs::path>& base,
               const char* relative) {
  if (base) out.push_back(*base / relative);
}

// The order is the priority: where a kind has a flatpak folder, it comes last. Auto and unknown
// give an empty list.
std::vector<fs::path> usual_folders(ExternalLauncherType kind) {
  const auto data = platform::data_dir();
  const auto config = platform::config_dir();
  const auto home = platform::home_dir();
  std::vector<fs::path> out;
  switch (kind) {
    case prism_launcher:
      add_below(out, data, "PrismLauncher");
      add_below(out, home, ".var/app/org.prismlauncher.PrismLauncher/data/PrismLauncher");
      break;
    case multi_m_c:
      add_below(out, data, "multimc");
      add_below(out, home, "MultiMC");
      break;
    case a_t_launcher:
      add_below(out, data, "ATLauncher");
      add_below(out, home, ".var/app/com.atlauncher.ATLauncher/data");
      break;
    case g_d_launcher:
      add_below(out, data, "gdlauncher_carbon");
      add_below(out, config, "gdlauncher_next");
      add_below(out, home, ".var/app/io.gdevs.GDLauncher/config/gdlauncher_next");
      break;
    case curse_forge:
      add_below(out, home, "curseforge/minecraft");
      break;
    case auto_detect:
    case unknown:
      break;
  }
  return out;
}

}  // namespace

std::optional<std::string> default_launcher_path(ExternalLauncherType kind) {
  for (const fs::path& folder : usual_folders(kind)) {
    const std::string text = folder.string();
    if (!infra::utf8::is_valid(text)) continue;
    // The candidate's own text is returned, not the normalised root, so the caller applies the
    // rules to it again. The text must not be empty: normalize_launcher_path would then come back
    // here and recurse without end.
    if (normalize_launcher_path(kind, text)) return text;
  }
  return std::nullopt;
}

}  // namespace services::importers
