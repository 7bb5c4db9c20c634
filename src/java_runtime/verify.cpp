/*
 * Compares runtime folders on disk with the manifests fetched for their components and sums up
 * checked, missing and corrupted files. The outer function lists the local runtimes, fetches one
 * manifest per existing folder and passes it to the per-folder check, then adds a readiness test
 * of the Java home. An error from the listing, a folder name or a manifest ends the run and drops
 * the counts gathered so far.
 */
#include "java_runtime/verify.hpp"

#include <algorithm>
#include <limits>
#include <system_error>

#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "java_runtime/client.hpp"
#include "java_runtime/file_check.hpp"
#include "java_runtime/installed.hpp"
#include "java_runtime/log.hpp"
#include "java_runtime/runtime_folder.hpp"

namespace java_runtime {
namespace {

namespace fs = std::filesystem;

// Saturating addition: the sum is formed in 64 bits, so 4294967295 + 1 stays 4294967295 instead of
// wrapping to 0, which would read as no faults.
void add(std::uint32_t& total, std::uint32_t n) {
  const std::uint64_t sum = std::uint64_t{total} + n;
  total = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

FileCounts verify_runtime_files(const fs::path& runtime_folder,
                                const std::map<std::string, FileEntry>& files) {
  FileCounts counts;
  for (const auto& [rel, entry] : files) {
    const auto target = entry_target(runtime_folder, rel);
    if (!target) continue;
    switch (entry_kind(entry)) {
      case EntryKind::file: {
        add(counts.checked, 1);
        // entry_kind answers `file` only when both optionals are set, which these dereferences
        // rely on.
        const RawFile& raw = *entry.downloads->raw;
        const auto valid = verify_cache(*target, raw.size, raw.sha1);
        // This break leaves the switch, not the loop. A check that fails and one that answers
        // false are treated alike below.
        if (valid && *valid) break;
        add(infra::fs_query::exists(*target) ? counts.corrupted : counts.missing, 1);
        break;
      }
      case EntryKind::directory:
        add(counts.checked, 1);
        // A regular file in the directory's place also counts as missing, not corrupted.
        if (!infra::fs_query::is_folder(*target)) add(counts.missing, 1);
        break;
      case EntryKind::skipped:
        break;
    }
  }
  return counts;
}

std::expected<models::java::JavaIntegrityCheckResult, std::string> verify_installed_java_runtimes(
    const fs::path& game_root, const std::optional<std::vector<std::uint8_t>>& majors) {
  auto specs = TRY(list_local_runtime_specs(game_root));
  if (majors) specs = filter_specs_by_majors(specs, *majors);

  models::java::JavaIntegrityCheckResult result;
  if (!specs.empty()) {
    const infra::http::Client client = http_client();
    for (const RuntimeSpec& spec : specs) {
      auto folder = TRY(runtime_dir(game_root, spec.component, spec.major));
      // A folder "x-java+17" parses to major 17, but runtime_dir then gives "x-java17"; where that
      // does not exist, the spec is skipped and not counted.
      if (!infra::fs_query::is_folder(folder)) continue;
      log("Проверка файлов Java " + std::to_string(spec.major) + " (" + spec.component + ")");
      auto manifest = TRY(fetch_file_manifest(client, spec.component));
      const FileCounts counts = verify_runtime_files(folder, manifest.files);
      add(result.checked_files, counts.checked);
      add(result.missing_files, counts.missing);
      add(result.corrupted_files, counts.corrupted);
      add(result.runtimes_checked, 1);
      const fs::path java = java_bin_path(folder);
      const auto home = java_home_of(java);
      // This comes on top of the per-file counts, so an absent lib/modules listed in the manifest
      // of a newer Java can add to both missing and corrupted.
      if (!home || !is_runtime_ready(*home, spec.major)) add(result.corrupted_files, 1);
    }
  }
  result.is_ok = result.missing_files == 0 && result.corrupted_files == 0;
  return result;
}

}  // namespace java_runtime
