/*
 * Finds a version's client jar and natives folder by probing a fixed list of places, with the
 * parent version as a second source. File system errors count as "not there" and are not reported.
 * A missing client jar gives no value, whereas the natives lookup always gives a path, which may
 * not exist yet. The unpack folder is worked out from names alone, without touching the disk.
 */
#include "services/game/runtime/launch_prep/game_files.hpp"

#include <string>
#include <system_error>
#include <vector>

#include "infra/text.hpp"
#include "services/game/runtime/launch_prep/release_version.hpp"

namespace services::game::runtime::launch_prep {
namespace {

namespace fs = std::filesystem;
using infra::text::ascii_lower;

bool is_non_empty_file(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return false;
  const auto size = fs::file_size(p, ec);
  // The error is tested before the size, because file_size returns the largest possible number on
  // failure and that would pass as non-empty.
  return !ec && size > 0;
}

bool has_distinct_parent(std::string_view version_id, std::optional<std::string_view> parent_id) {
  // A version named as its own parent counts as having none, so the same places are not probed
  // twice.
  return parent_id && !parent_id->empty() && *parent_id != version_id;
}

bool dir_yields_entry(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // An unreadable folder counts as empty here.
  return !ec && it != fs::directory_iterator();
}

}  // namespace

std::optional<fs::path> resolve_client_jar_path(const fs::path& game_root,
                                                const fs::path& versions_dir,
                                                std::string_view version_id,
                                                std::optional<std::string_view> parent_id) {
  std::vector<fs::path> candidates;
  // For version "my-pack" with parent "1.20.1" the order is root/1.20.1.jar,
  // versions/1.20.1/1.20.1.jar, root/my-pack.jar. The parent's jar therefore wins when both exist.
  if (has_distinct_parent(version_id, parent_id)) {
    const std::string parent(*parent_id);
    candidates.push_back(game_root / (parent + ".jar"));
    candidates.push_back(versions_dir / parent / (parent + ".jar"));
  }
  candidates.push_back(game_root / (std::string(version_id) + ".jar"));
  for (const fs::path& c : candidates)
    if (is_non_empty_file(c)) return c;
  return std::nullopt;
}

bool natives_dir_has_files(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  // increment(ec) reports a failure through ec instead of throwing; a listing that breaks off
  // midway gives false unless a file was found before.
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return false;
    std::error_code kind_ec;
    const fs::file_status status = it->status(kind_ec);
    // One entry whose type cannot be read is skipped, so it does not hide usable files after it.
    if (kind_ec) continue;
    if (fs::is_regular_file(status)) return true;
    if (fs::is_directory(status) && dir_yields_entry(it->path())) return true;
  }
  return false;
}

fs::path resolve_natives_dir_for_launch(const fs::path& versions_dir, std::string_view version_id,
                                        std::optional<std::string_view> parent_id) {
  const fs::path primary = versions_dir / std::string(version_id) / "natives";
  if (natives_dir_has_files(primary)) return primary;
  if (has_distinct_parent(version_id, parent_id)) {
    const fs::path parent = versions_dir / std::string(*parent_id) / "natives";
    if (natives_dir_has_files(parent)) return parent;
  }
  // Neither folder has files, so the version's own path is returned even if it is missing.
  return primary;
}

fs::path resolve_natives_extract_dir(const fs::path& natives_dir, std::string_view version_id,
                                     std::string_view library_name, std::string_view jar_path) {
  if (parse_release_version_parts(version_id).first < 26) return natives_dir;
  // The space keeps a match from running across the end of the name into the path.
  const std::string text = ascii_lower(std::string(library_name) + " " + std::string(jar_path));
  // The first match wins: text with both "lwjgl" and "netty" goes to "lwjgl".
  for (const char* kind : {"lwjgl", "jna", "netty"})
    if (text.find(kind) != std::string::npos) return natives_dir / kind;
  return natives_dir / "java";
}

}  // namespace services::game::runtime::launch_prep
