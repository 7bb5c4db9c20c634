/*
 * Downloads the Java runtime index, picks the entry for this host's platform and a component, and
 * reads that entry's file manifest. The remaining functions interpret the manifest without
 * touching the disk: they classify an entry, map its path into a runtime folder and order the
 * entries. Both downloads go through one helper that turns a status of 400 or above into an error
 * text.
 */
#include "java_runtime/manifest.hpp"

#include <algorithm>

#include "app/relative_path.hpp"
#include "infra/endpoints.hpp"
#include "infra/try.hpp"
#include "platform/host.hpp"

namespace java_runtime {
namespace {

// A failed status reads like the HTTP client's own error for it.
std::expected<std::string, std::string> get_body(const infra::http::Client& client,
                                                 const std::string& url) {
  auto response = TRY(client.get(url, infra::body_bounds::Whole::document));
  if (response.status >= 400)
    return std::unexpected("HTTP status " + infra::http::status_text(response.status) +
                           " for url (" + url + ")");
  // A member of a local variable is not moved implicitly on return; without std::move the whole
  // body would be copied.
  return std::move(response.body);
}

int group_of(std::string_view path) {
  if (path.starts_with("lib/")) return 0;
  if (path.starts_with("conf/")) return 1;
  return 2;
}

}  // namespace

std::string index_url() {
  return infra::endpoints::url(infra::endpoints::PISTON_META) + std::string(INDEX_PATH);
}

std::string_view runtime_platform() { return platform::host().java_runtime_platform; }

std::expected<FileManifest, std::string> fetch_file_manifest(const infra::http::Client& client,
                                                             std::string_view component) {
  auto index_text = TRY(get_body(client, index_url()));
  auto index = TRY(json::read<JavaIndex>(index_text));

  // Built once for both failures below, so it names the host's platform even when the search went
  // on under "gamecore".
  const std::string not_found =
      "Java не найдена для " + std::string(runtime_platform()) + "/" + std::string(component);
  auto platform = index.find(std::string(runtime_platform()));
  if (platform == index.end()) platform = index.find("gamecore");
  if (platform == index.end()) return std::unexpected(not_found);
  const auto entries = platform->second.find(std::string(component));
  if (entries == platform->second.end() || entries->second.empty())
    return std::unexpected(not_found);

  // Only the first entry of the component is used; the emptiness test above is what permits
  // front().
  auto manifest_text = TRY(get_body(client, entries->second.front().manifest.url));
  return json::read<FileManifest>(manifest_text);
}

EntryKind entry_kind(const FileEntry& entry) {
  if (entry.downloads && entry.downloads->raw) return EntryKind::file;
  // A missing type counts as "file", so an entry with neither type nor downloads is skipped.
  if (entry.type.value_or("file") == "directory" && !entry.downloads) return EntryKind::directory;
  return EntryKind::skipped;
}

std::optional<std::filesystem::path> entry_target(const std::filesystem::path& runtime_folder,
                                                  std::string_view relative_path) {
  auto joined = app::paths::join_inside(runtime_folder, relative_path);
  if (!joined) return std::nullopt;
  // "." or "./" would name the runtime folder itself, which a file entry would then replace.
  const std::filesystem::path normal =
      std::filesystem::path(std::string(relative_path)).lexically_normal();
  if (normal.empty() || normal == "." || normal == "./") return std::nullopt;
  return *joined;
}

std::vector<std::pair<std::string, FileEntry>> install_order(const FileManifest& manifest) {
  std::vector<std::pair<std::string, FileEntry>> entries(manifest.files.begin(),
                                                         manifest.files.end());
  // The map yields paths in byte order and the stable sort keeps that order within each group. A
  // path "lib" without the slash falls into the last group, so it comes after "lib/modules".
  std::ranges::stable_sort(entries, {}, [](const auto& e) { return group_of(e.first); });
  return entries;
}

}  // namespace java_runtime
