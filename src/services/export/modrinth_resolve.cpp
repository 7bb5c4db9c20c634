/*
 * Sorts out which collected files a pack can list by hash and address. Candidates are picked by
 * folder and ending, hashed with SHA-1, looked up in batches of distinct digests, and then matched
 * back one by one through a map keyed by digest. A file enters `covered` and `files` together,
 * after its last check, so a failure at any step leaves it out of both and it travels in the
 * archive.
 */
#include "services/export/modrinth_resolve.hpp"

#include <algorithm>
#include <cstdio>

#include "infra/digest.hpp"
#include "infra/sha1.hpp"
#include "infra/text.hpp"
#include "services/export/progress.hpp"

namespace services::build_export {
namespace {

using modrinth::types::ModrinthVersion;
using modrinth::types::ModrinthVersionFile;

std::string normalized_hex_resolve(std::string_view hex) {
  return infra::text::ascii_lower(infra::text::trim(hex));
}

// Borrows the file from the caller's vector and keeps its digest, so the matching pass needs no
// second read.
struct HashedCandidate {
  const CollectedFile* file;
  std::string sha1;
};

}  // namespace

bool is_resolvable_pack_file(std::string_view relative) {
  const std::string path =
      infra::text::ascii_lower(infra::text::replace_all(std::string(relative), "\\", "/"));
  // The tests run on a lower-case copy with "/" separators: "Mods\Foo.JAR" is judged as
  // "mods/foo.jar" and passes.
  if (!path.starts_with("mods/") && !path.starts_with("resourcepacks/") &&
      !path.starts_with("shaderpacks/"))
    return false;
  const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
  // Needed besides the ending test, since a bare ".jar" would otherwise pass it.
  if (name.starts_with('.')) return false;
  for (std::string_view ending : {".jar", ".zip", ".jar.disabled", ".zip.disabled"})
    if (name.ends_with(ending)) return true;
  return false;
}

std::string pack_path_for_rel(std::string_view relative) {
  // A disabled file keeps its ".disabled": the pack installs it where it was, switched off.
  return infra::text::replace_all(std::string(relative), "\\", "/");
}

std::expected<std::string, std::string> sha1_hex_file_sync(const std::filesystem::path& path) {
  auto hex = infra::sha1::hex_of_file(path);
  if (!hex) return std::unexpected("SHA1 read " + path.string() + ": " + hex.error());
  return hex;
}

std::expected<std::string, std::string> sha512_hex_file_sync(const std::filesystem::path& path) {
  auto hex = infra::digest::hex_of_file(path, infra::digest::Algorithm::sha512);
  if (!hex) return std::unexpected("SHA512 read " + path.string() + ": " + hex.error());
  return hex;
}

std::optional<ModrinthVersionFile> file_for_sha1(const ModrinthVersion& version,
                                                 std::string_view sha1) {
  const std::string key = normalized_hex_resolve(sha1);
  const auto sha1_of = [](const ModrinthVersionFile& f) {
    // A file listed without a SHA-1 compares as an empty string, so it cannot equal a real digest.
    return normalized_hex_resolve(f.hashes.sha1.value_or(""));
  };
  for (const ModrinthVersionFile& f : version.files)
    if (sha1_of(f) == key) return f;
  if (version.files.empty()) return std::nullopt;
  const auto primary = std::find_if(version.files.begin(), version.files.end(),
                                    [](const ModrinthVersionFile& f) { return f.primary; });
  const ModrinthVersionFile& chosen = primary != version.files.end() ? *primary : version.files[0];
  // The loop found no file with this hash, so the digest inside the address is what can still tie
  // the chosen file to it. Without that link nothing is returned, rather than the download of some
  // other file.
  if (sha1_of(chosen) == key || chosen.url.find(key) != std::string::npos) return chosen;
  return std::nullopt;
}

ModrinthResolution resolve_modrinth_entries(const std::vector<CollectedFile>& files,
                                            app::EventSink* events,
                                            const VersionFilesLookup& lookup) {
  ModrinthResolution result;
  std::vector<const CollectedFile*> candidates;
  for (const CollectedFile& f : files)
    if (is_resolvable_pack_file(f.relative)) candidates.push_back(&f);
  // With no candidates there are no status texts and no lookup.
  if (candidates.empty()) return result;

  if (events) emit_export_progress(*events, 0, "Хеширование модов…", 0);
  std::vector<HashedCandidate> hashed;
  std::vector<std::string> digests;
  std::set<std::string> seen;
  for (const CollectedFile* f : candidates) {
    auto sha1 = sha1_hex_file_sync(f->absolute);
    if (!sha1) {
      std::fprintf(stderr, "[export] skip hash %s: %s\n", f->relative.c_str(),
                   sha1.error().c_str());
      continue;
    }
    // Two copies of one mod ask for their digest once, yet both go into `hashed` and both get
    // resolved. The digest is copied here before the next line moves it away.
    if (seen.insert(*sha1).second) digests.push_back(*sha1);
    hashed.push_back({f, std::move(*sha1)});
  }

  if (events) emit_export_progress(*events, 0, "Поиск на Modrinth…", 0);
  VersionMap versions;
  // With batches of 96, 200 digests go out as 96, 96 and 8; the min() keeps the last range inside
  // the vector.
  for (std::size_t start = 0; start < digests.size(); start += VERSION_FILES_BATCH) {
    const std::vector<std::string> batch(
        digests.begin() + static_cast<std::ptrdiff_t>(start),
        digests.begin() +
            static_cast<std::ptrdiff_t>(std::min(digests.size(), start + VERSION_FILES_BATCH)));
    auto answered = lookup(batch);
    if (!answered) {
      std::fprintf(stderr, "[export] Modrinth version_files batch failed: %s\n",
                   answered.error().c_str());
      // A failed batch costs only its own digests; the remaining batches are still asked.
      continue;
    }
    for (auto& [key, version] : *answered)
      versions.insert_or_assign(normalized_hex_resolve(key), std::move(version));
  }

  for (const HashedCandidate& c : hashed) {
    // The map's keys are trimmed and lower-case while this digest is used as computed, so a match
    // relies on hex_of_file giving plain lower-case digits.
    const auto version = versions.find(c.sha1);
    if (version == versions.end()) continue;
    const auto file = file_for_sha1(version->second, c.sha1);
    if (!file) continue;
    const std::string url(infra::text::trim(file->url));
    if (!url.starts_with("https://") && !url.starts_with("http://")) continue;
    std::string sha512 = normalized_hex_resolve(file->hashes.sha512.value_or(""));
    // The index carries both hashes for each file, so a SHA-512 missing from the answer is
    // computed from the local copy; if that read fails, the file stays uncovered.
    if (sha512.empty()) {
      auto local = sha512_hex_file_sync(c.file->absolute);
      if (!local) continue;
      sha512 = std::move(*local);
    }
    // Stored as collected, not as the pack path, because plan_export looks files up by `relative`.
    result.covered.insert(c.file->relative);
    result.files.push_back({.path = pack_path_for_rel(c.file->relative),
                            .sha1 = c.sha1,
                            .sha512 = std::move(sha512),
                            .downloads = {url},
                            .file_size = c.file->size});
  }
  std::stable_sort(
      result.files.begin(), result.files.end(),
      [](const ResolvedMrpackFile& a, const ResolvedMrpackFile& b) { return a.path < b.path; });
  return result;
}

}  // namespace services::build_export
