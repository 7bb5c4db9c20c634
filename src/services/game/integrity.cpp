/*
 * Compares what lies on disk with the version's description. The description is loaded and merged
 * with its parent's, files_of turns it into a list of paths and expected sums, and check_files
 * hashes them in parallel. Damage is reported through the counts; an error is returned only when
 * the id, the folders or the description cannot be settled.
 */
#include "services/game/integrity.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "app/path_component.hpp"
#include "app/paths.hpp"
#include "app/relative_path.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "services/game/integrity/description.hpp"
#include "services/game/integrity/file_checks.hpp"
#include "services/game/library_rules.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/versions/folder_listing.hpp"

namespace services::game::integrity {
namespace {

namespace fs = std::filesystem;
using version_types::LibraryArtifact;

// Caps a count instead of letting it wrap: 4294967296 becomes 4294967295, not 0.
std::uint32_t saturated(std::uint64_t count) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

// A path that cannot be joined inside the libraries folder becomes an empty one, which check_files
// counts as corrupted, so one bad entry does not end the check.
FileCheck library_file(const fs::path& libraries, const LibraryArtifact& artifact) {
  auto path = app::paths::join_inside(libraries, artifact.path);
  return {path ? std::optional<fs::path>(std::move(*path)) : std::nullopt, artifact.sha1};
}

// The client jar, then each applying library's artifact and native jar, in merged order.
std::vector<FileCheck> files_of(const VersionDetail& detail, const fs::path& game_root,
                                const fs::path& libraries, std::string_view version_id) {
  std::vector<FileCheck> checks;
  if (detail.downloads)
    checks.push_back(
        {game_root / (std::string(version_id) + ".jar"), detail.downloads->client.sha1});
  for (const auto& library : detail.libraries) {
    if (!library_rules::library_applies(library)) continue;
    if (library.downloads.artifact)
      checks.push_back(library_file(libraries, *library.downloads.artifact));
    if (const LibraryArtifact* native = library_rules::resolve_native_artifact(library))
      checks.push_back(library_file(libraries, *native));
  }
  return checks;
}

}  // namespace

std::expected<VersionIntegrityCheckResult, std::string> check_version_files_integrity(
    const versions::Fetcher& fetch, std::string_view version_id,
    const std::optional<std::string>& version_url) {
  TRY(app::paths::validate_path_component(version_id));
  auto game_root = TRY(services::game::settings::game_root_dir());
  auto libraries = TRY(services::game::settings::libraries_dir());
  auto versions_dir = TRY(services::game::settings::versions_dir());

  const std::string id(version_id);
  // With a version_url this file may be absent: the description then comes from the URL, and the
  // absence is counted as one missing file.
  const fs::path json_path = versions_dir / id / (id + ".json");
  auto detail = TRY(load_checked_description(fetch, versions_dir, json_path, version_url));

  // The version JSON itself is the first file looked at.
  FileCounts counts{.checked = 1, .missing = infra::fs_query::exists(json_path) ? 0u : 1u};
  const FileCounts files =
      check_files(files_of(detail, game_root, libraries, id), hashing_parallelism());
  // With the JSON present and three listed files, one of them missing, the result is 4 checked and
  // 1 missing.
  counts.checked += files.checked;
  counts.missing += files.missing;
  counts.corrupted += files.corrupted;

  VersionIntegrityCheckResult result;
  result.checked_files = saturated(counts.checked);
  result.missing_files = saturated(counts.missing);
  result.corrupted_files = saturated(counts.corrupted);
  // Taken from the full 64-bit counts, before any capping.
  result.is_ok = counts.missing == 0 && counts.corrupted == 0;
  return result;
}

}  // namespace services::game::integrity
