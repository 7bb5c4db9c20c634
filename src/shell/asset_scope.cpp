/*
 * Decides whether a local file named by an asset URL may be handed to the page. path_from_url_path
 * turns the URL's path into an absolute path; resolve_allowed resolves that path and tests it
 * against the folders gathered by current_roots. Nothing is kept between calls, and a folder that
 * cannot be resolved narrows the scope.
 */
#include "shell/asset_scope.hpp"

#include <system_error>

#include "app/paths.hpp"
#include "infra/text.hpp"
#include "services/game/settings/game_root.hpp"
#include "shell/embedded_assets.hpp"

namespace shell::asset_scope {
namespace fs = std::filesystem;
namespace {

std::optional<fs::path> canonical_or_none(const fs::path& p) {
  std::error_code ec;
  auto resolved = fs::canonical(p, ec);
  if (ec) return std::nullopt;
  return resolved;
}

bool is_below(const fs::path& file, const std::optional<fs::path>& root) {
  if (!root) return false;
  const auto rel = file.lexically_relative(*root);
  return !rel.empty() && *rel.begin() != ".." && *rel.begin() != ".";
}

}  // namespace

Roots current_roots() {
  Roots roots;
  if (auto data = app::paths::launcher_data_dir()) roots.data_dir = *data;
  if (auto instances = services::game::settings::instances_root_dir())
    roots.instances_dir = *instances;
  return roots;
}

std::optional<fs::path> path_from_url_path(std::string_view url_path) {
  if (url_path.starts_with("/")) url_path.remove_prefix(1);
  // The query and fragment are cut before decoding, so an encoded %3F or %23 stays part of the
  // file name.
  const std::string decoded = percent_decode(url_path.substr(0, url_path.find_first_of("?#")));
  if (decoded.find('\0') != std::string::npos) return std::nullopt;
  fs::path path(decoded);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

std::expected<fs::path, std::string> resolve_allowed(const fs::path& requested,
                                                     const Roots& roots) {
  const auto file = canonical_or_none(requested);
  std::error_code ec;
  if (!file || !fs::is_regular_file(*file, ec))
    return std::unexpected("asset not found: " + requested.string());
  // The roots are resolved like the file; otherwise a data folder reached through a link would not
  // match.
  const auto data = roots.data_dir.empty() ? std::nullopt : canonical_or_none(roots.data_dir);
  const auto themes = data ? canonical_or_none(*data / "themes") : std::nullopt;
  const auto instances =
      roots.instances_dir ? canonical_or_none(*roots.instances_dir) : std::nullopt;
  const std::string name = file->filename().string();
  const bool allowed =
      is_below(*file, themes) ||
      (data && file->parent_path() == *data && name.starts_with("background.")) ||
      (is_below(*file, instances) && infra::text::equals_ascii_ci(name, "icon.png"));
  if (!allowed) return std::unexpected("asset outside the permitted scope: " + requested.string());
  return *file;
}

}  // namespace shell::asset_scope
