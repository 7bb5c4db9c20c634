/*
 * Builds the ordered list of jars for the launch. build_launch_classpath filters the version's
 * libraries and feeds them to a ClasspathBuilder, which refuses a path it already holds and keeps
 * one slot per group and artifact. A replacement goes into the existing slot, so the order of the
 * other jars does not change. classpath_text then turns the finished entries into a single string.
 */
#include "services/game/runtime/launch_prep/classpath.hpp"

#include <algorithm>

#include "app/relative_path.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/game/library_rules.hpp"
#include "services/game/runtime/launch_prep/release_version.hpp"

namespace services::game::runtime::launch_prep {
namespace {

namespace fs = std::filesystem;

std::string utf8_text(const fs::path& entry) {
  const std::string& raw = entry.native();
  return infra::utf8::is_valid(raw) ? raw : std::string();
}

// Names with three or more ":" and names whose group or artifact is empty are placed by key.
std::optional<std::string> group_artifact(std::string_view name) {
  // A fourth part, as in "org.lwjgl:lwjgl:3.3.3:natives-linux", marks a variant of the jar. Placed
  // by group and artifact it would push out the main jar, so it goes by path.
  if (std::ranges::count(name, ':') >= 3) return std::nullopt;
  const auto first = name.find(':');
  if (first == std::string_view::npos || first == 0) return std::nullopt;
  const auto second = name.find(':', first + 1);
  // For "a.b:c:1.0" the colons are at 3 and 5, so one character from position 4 gives "c". Without
  // a second colon the rest of the name is the artifact.
  const auto artifact = name.substr(
      first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
  if (artifact.empty()) return std::nullopt;
  return std::string(name.substr(0, first)) + ":" + std::string(artifact);
}

}  // namespace

std::string classpath_key(const fs::path& entry) {
  std::string key = utf8_text(entry);
  std::ranges::replace(key, '\\', '/');
  return key;
}

void ClasspathBuilder::place_key_only(const fs::path& entry) {
  if (!keys_.insert(classpath_key(entry)).second) return;
  entries_.push_back(entry);
}

void ClasspathBuilder::place_library(std::string_view name, const fs::path& entry) {
  const auto ga = group_artifact(name);
  if (!ga) return place_key_only(entry);
  const std::string key = classpath_key(entry);
  // A path already on the classpath changes nothing, not even the version recorded for its group
  // and artifact.
  if (keys_.contains(key)) return;
  const auto coords = library_rules::parse_library_coords(name);
  const std::string version = coords ? std::string(coords->version) : std::string();

  const auto placed = position_by_ga_.find(*ga);
  if (placed == position_by_ga_.end()) {
    if (coords) version_by_ga_[*ga] = version;
    // Taken before the push, this is the index the entry is about to get. It stays valid because
    // entries are only appended or overwritten, never removed.
    position_by_ga_[*ga] = entries_.size();
    keys_.insert(key);
    entries_.push_back(entry);
    return;
  }
  // With LWJGL 3.3.1 placed, a later 3.2.2 is ignored, while 3.3.3 or another 3.3.1 takes the
  // slot. Other libraries skip this test, so the later one wins even with a lower version.
  if (ga->starts_with("org.lwjgl:") &&
      library_rules::compare_version_like(version, version_by_ga_[*ga]) < 0)
    return;
  // The later library takes the earlier one's place; the earlier jar leaves the classpath.
  keys_.erase(classpath_key(entries_[placed->second]));
  // The old key had to go while the slot still held the old path, since it is computed from it.
  // With it gone, that jar could be placed again later.
  keys_.insert(key);
  entries_[placed->second] = entry;
  if (coords) version_by_ga_[*ga] = version;
}

std::expected<ClasspathBuilder, std::string> build_launch_classpath(
    const version_types::VersionDetail& detail, const fs::path& libraries_dir,
    std::string_view base_id, const fs::path& client_jar) {
  const bool natives_on_classpath = parse_release_version_parts(base_id).first >= 26;
  ClasspathBuilder builder;
  for (const auto& library : detail.libraries) {
    if (!library_rules::library_applies(library) || !library.downloads.artifact) continue;
    const auto& artifact = *library.downloads.artifact;
    const bool native = library_rules::is_probably_native_jar_path(artifact.path);
    if (native && !natives_on_classpath) continue;
    auto entry = TRY(app::paths::join_inside(libraries_dir, artifact.path));
    // Native jars go by path alone, so one that shares a main jar's group and artifact stands
    // beside it instead of replacing it.
    if (native)
      builder.place_key_only(entry);
    else
      builder.place_library(library.name, entry);
  }
  if (detail.assetIndex || infra::fs_query::is_file(client_jar)) builder.place_key_only(client_jar);
  return builder;
}

std::string classpath_text(const std::vector<fs::path>& entries) {
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i) text += ':';
    text += utf8_text(entries[i]);
  }
  return text;
}

}  // namespace services::game::runtime::launch_prep
