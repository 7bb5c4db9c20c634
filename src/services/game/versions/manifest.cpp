#include "services/game/versions/manifest.hpp"

#include <algorithm>
#include <cstdint>

#include "infra/endpoints.hpp"
#include "infra/try.hpp"
#include "json/record.hpp"
#include "services/game/versions/version_order.hpp"

namespace services::game::versions {
namespace {

using version_types::VersionManifest;

bool is_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string version_manifest_url() {
  return infra::endpoints::url(infra::endpoints::MOJANG_META) + "/mc/game/version_manifest_v2.json";
}

// The times are compared as text, which matches time order only while they share one format and
// offset. Entries with equal times keep their manifest order.
void sort_by_release_time_desc(std::vector<VersionSummary>& versions) {
  std::stable_sort(versions.begin(), versions.end(),
                   [](const VersionSummary& a, const VersionSummary& b) {
                     return a.release_time > b.release_time;
                   });
}

std::expected<std::vector<VersionSummary>, std::string> load_all_versions(const Fetcher& fetch) {
  auto text = fetch.text(version_manifest_url());
  if (!text) return std::unexpected("Ошибка загрузки манифеста версий: " + text.error());
  auto manifest = json::read<VersionManifest>(*text);
  if (!manifest)
    return std::unexpected("Ошибка разбора манифеста версий: " + manifest.error() +
                           ". Первые символы ответа: " + text_head(*text));
  std::vector<VersionSummary> out;
  out.reserve(manifest->versions.size());
  for (const ManifestVersion& entry : manifest->versions)
    out.push_back(version_types::to_version_summary(entry));
  sort_by_release_time_desc(out);
  return out;
}

std::optional<std::string> resolve_manifest_version_id(std::span<const ManifestVersion> entries,
                                                       std::string_view requested) {
  for (const ManifestVersion& e : entries)
    if (e.id == requested) return std::string(requested);
  // Pieces that are not plain numbers are skipped: "26.1-snapshot-3" yields only 26 and stops
  // here, as does "1.21.9", whose first number is not above 25.
  const auto numbers = numeric_pieces(requested, ".");
  if (numbers.size() < 2 || numbers[0] <= 25) return std::nullopt;
  const std::string line = std::to_string(numbers[0]) + "." + std::to_string(numbers[1]);

  const ManifestVersion* best = nullptr;
  for (const ManifestVersion& e : entries) {
    // The "." must follow the line at once, so "26.10.1" is not taken for line "26.1", and the
    // rest must be digits, which refuses "26.1.1-rc-1". The size test comes before the indexing it
    // protects.
    if (e.type != "release" || e.id.size() <= line.size() + 1 || !e.id.starts_with(line) ||
        e.id[line.size()] != '.' || !is_digits(std::string_view(e.id).substr(line.size() + 1)))
      continue;
    // Strictly higher only, so the first of equal ids in manifest order stays.
    if (!best || cmp_dot_version_desc(e.id, best->id) == std::strong_ordering::less) best = &e;
  }
  if (best) return best->id;
  // Reached only when the line has no numbered release; the first match in manifest order wins,
  // whatever its type.
  for (const ManifestVersion& e : entries)
    if (e.id.starts_with(line + "-")) return e.id;
  return std::nullopt;
}

std::expected<ResolvedVersion, std::string> resolve_mojang_version(const Fetcher& fetch,
                                                                   std::string_view id) {
  auto text = fetch.text(version_manifest_url());
  if (!text) return std::unexpected("Ошибка запроса манифеста: " + text.error());
  auto manifest = json::read<VersionManifest>(*text);
  if (!manifest) return std::unexpected("Ошибка разбора манифеста: " + manifest.error());
  const auto& entries = manifest->versions;
  // The pointer refers into the parsed manifest and is valid only while that lives, so the result
  // is built from copies of its id and url.
  auto entry_named = [&](std::string_view wanted) -> const ManifestVersion* {
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const ManifestVersion& e) { return e.id == wanted; });
    return it == entries.end() ? nullptr : &*it;
  };
  const ManifestVersion* found = entry_named(id);
  if (!found) {
    // The resolver answers with an id alone, so the entry is searched again for its URL.
    if (auto resolved = resolve_manifest_version_id(entries, id)) found = entry_named(*resolved);
  }
  if (!found)
    return std::unexpected("Версия " + std::string(id) + " не найдена в манифесте Mojang");
  return ResolvedVersion{found->id, found->url};
}

std::expected<std::string, std::string> get_mojang_version_url(const Fetcher& fetch,
                                                               std::string_view id) {
  auto resolved = TRY(resolve_mojang_version(fetch, id));
  // A member of a local is not moved on return by itself; the explicit move spares a copy.
  return std::move(resolved.url);
}

}  // namespace services::game::versions
