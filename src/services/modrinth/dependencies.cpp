/*
 * Turns one Modrinth version into the list of files to download for it and everything it requires.
 * collect walks the dependency graph depth first with its own stack, dependency_version_id settles
 * each dependency on a version id, and fetch_version_cached loads it. push_download_target then
 * picks the file once a version's dependencies have been dealt with. The cache, the visited ids,
 * the seen URLs and the targets belong to the resolver and last across its calls, and the first
 * error stops the walk.
 */
#include "services/modrinth/dependencies.hpp"

#include <algorithm>
#include <utility>

#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/modrinth/client.hpp"

namespace services::modrinth::dependencies {

using types::ModrinthDownloadTarget;
using types::ModrinthVersion;

DependencyResolver::DependencyResolver(const infra::http::Client& client, std::string game_version,
                                       std::string loader)
    : client_(client), game_version_(std::move(game_version)), loader_(std::move(loader)) {}

// Keyed by the id that was asked for. A failed fetch stores nothing, and the pointer returned
// refers into cache_, so it is not the caller's to keep beyond the resolver.
std::expected<const ModrinthVersion*, std::string> DependencyResolver::fetch_version_cached(
    const std::string& id) {
  if (const auto found = cache_.find(id); found != cache_.end()) return &found->second;
  auto version = TRY(client::modrinth_get_json<ModrinthVersion>(
      client_, client::modrinth_api_base() + "/version/" + id, "получение версии Modrinth " + id));
  return &cache_.emplace(id, std::move(version)).first->second;
}

// The first version listed for the project is taken; an empty list is an error, since a required
// dependency cannot be left out. The loader appears in the texts only when it takes part in the
// filter.
std::expected<std::string, std::string> DependencyResolver::version_of_project(
    const std::string& project_id) {
  const bool filtered = client::should_filter_by_loader(loader_);
  const std::string label = "поиск версии проекта " + project_id + " для MC " + game_version_ +
                            " " + (filtered ? "(" + loader_ + ")" : std::string());
  const auto versions = TRY(client::modrinth_get_json<std::vector<ModrinthVersion>>(
      client_, client::project_versions_url(project_id, game_version_, loader_), label));
  if (versions.empty())
    return std::unexpected("Не найдена версия проекта " + project_id + " для Minecraft " +
                           game_version_ + " " +
                           (filtered ? "и загрузчика " + loader_ : std::string()));
  return versions.front().id;
}

// A version named by the dependency wins over its project and is taken as it is, without checking
// it against the game version or loader.
std::expected<std::string, std::string> DependencyResolver::dependency_version_id(
    const types::ModrinthDependency& dependency) {
  if (dependency.version_id) return *dependency.version_id;
  if (dependency.project_id) return version_of_project(*dependency.project_id);
  return std::unexpected(std::string("Зависимость Modrinth без version_id и project_id"));
}

std::expected<void, std::string> DependencyResolver::push_download_target(
    const ModrinthVersion& version) {
  if (version.files.empty())
    return std::unexpected("У версии Modrinth " + version.id + " нет прикреплённых файлов");
  // The first file marked primary is chosen, or simply the first file when none is marked.
  auto chosen = std::ranges::find_if(version.files, [](const auto& f) { return f.primary; });
  if (chosen == version.files.end()) chosen = version.files.begin();
  if (chosen->url.empty())
    return std::unexpected("У версии Modrinth " + version.id + " нет URL файла для скачивания");
  // A URL seen before is success without a second target, so the same file is not listed twice.
  if (!urls_.insert(chosen->url).second) return {};
  std::optional<std::string> sha1;
  if (chosen->hashes.sha1) {
    std::string cleaned = infra::text::ascii_lower(infra::text::trim(*chosen->hashes.sha1));
    // A blank hash is stored as no hash rather than as an empty text.
    if (!cleaned.empty()) sha1 = std::move(cleaned);
  }
  targets_.push_back(ModrinthDownloadTarget{.version_id = version.id,
                                            .project_id = version.project_id,
                                            .file_id = chosen->id,
                                            .url = chosen->url,
                                            .filename = chosen->filename,
                                            .sha1 = std::move(sha1),
                                            .skipped = false});
  return {};
}

// Each id goes on the stack twice: first to be expanded, then, marked true, to be emitted after
// what it requires. If A requires B and C, and B requires C, the targets come out as C, B, A.
std::expected<void, std::string> DependencyResolver::collect(const std::string& root_id) {
  std::vector<std::pair<std::string, bool>> stack{{root_id, false}};
  while (!stack.empty()) {
    auto [id, expanded] = std::move(stack.back());
    stack.pop_back();
    if (expanded) {
      TRY(push_download_target(*TRY(fetch_version_cached(id))));
      continue;
    }
    // Marked on entry, not on completion, which ends cycles: if A requires B and B requires A, the
    // second A is dropped and the result is B, A.
    if (!visited_.insert(id).second) continue;
    stack.emplace_back(id, true);
    // This reference into cache_ is used across the loop below; dependency_version_id adds nothing
    // to the cache meanwhile.
    const ModrinthVersion& version = *TRY(fetch_version_cached(id));
    std::vector<std::string> found;
    for (const auto& dependency : version.dependencies) {
      if (dependency.dependency_type != "required") continue;
      found.push_back(TRY(dependency_version_id(dependency)));
    }
    // Pushed in reverse because the stack hands back the last one first, so dependencies are
    // walked in their listed order.
    for (auto it = found.rbegin(); it != found.rend(); ++it) stack.emplace_back(*it, false);
  }
  return {};
}

// The version id and game version must not be blank after trimming, while an empty loader is let
// through. The requested version is itself among the targets, after its dependencies.
std::expected<std::vector<ModrinthDownloadTarget>, std::string> collect_modrinth_required_downloads(
    const infra::http::Client& client, std::string_view version_id, std::string_view game_version,
    std::string_view loader) {
  const std::string_view id = infra::text::trim(version_id);
  if (id.empty()) return std::unexpected(std::string("version_id не может быть пустым"));
  const std::string_view game = infra::text::trim(game_version);
  if (game.empty()) return std::unexpected(std::string("game_version не может быть пустым"));
  DependencyResolver resolver(client, std::string(game), std::string(infra::text::trim(loader)));
  TRY(resolver.collect(std::string(id)));
  return resolver.finish();
}

}  // namespace services::modrinth::dependencies
