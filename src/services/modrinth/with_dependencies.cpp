/*
 * Turns a Modrinth version into download targets for itself and the versions it requires, marks
 * those whose SHA-1 the content folder already holds, and saves the rest one after another. The
 * instance is held first, so listing the folder and writing to it happen under one hold. Marking
 * comes before the name check and the saving, since both pass over skipped targets. A step that
 * fails ends the call through TRY.
 */
#include "services/modrinth/with_dependencies.hpp"

#include "app/path_component.hpp"
#include "infra/debug_form.hpp"
#include "infra/http.hpp"
#include "infra/try.hpp"
#include "infra/unpack_probe.hpp"
#include "services/game/profiles/content_hold.hpp"
#include "services/game/runtime/downloads/content_file.hpp"
#include "services/modrinth/content_dir.hpp"
#include "services/modrinth/dependencies.hpp"
#include "services/modrinth/download/modrinth_file.hpp"
#include "services/modrinth/installed.hpp"

namespace services::modrinth {
namespace {

namespace fs = std::filesystem;

// Two files whose names the folder's disk takes for one (letter case on FAT or exFAT) would be
// saved into one file: refused, naming both, before anything is fetched.
std::expected<void, std::string> check_names_kept_apart(
    const fs::path& folder, const std::vector<types::ModrinthDownloadTarget>& targets) {
  // Views into the targets' own strings, so the targets have to outlive this list. Those already
  // installed, or whose filename is not a valid path component, take no part in the comparison.
  std::vector<std::string_view> names;
  for (const auto& target : targets)
    if (!target.skipped && app::paths::validate_path_component(target.filename))
      names.push_back(target.filename);
  // A single name has nothing to clash with, so the folder is not made here for it.
  if (names.size() < 2) return {};
  // The check is given the folder itself, so the folder is made first. Its parent and its last
  // component are passed apart: "x/mods" goes in as "x" and "mods".
  TRY(game::runtime::downloads::make_content_folder(folder.parent_path(),
                                                    folder.filename().string()));
  auto apart = infra::unpack::check_names_kept_apart(folder, names);
  if (apart) return {};
  return std::unexpected("Не удалось сохранить файл в " +
                         infra::debug_form::debug_quoted((folder / apart.error().entry).string()) +
                         ": " + apart.error().message);
}

}  // namespace

std::expected<std::vector<types::ModrinthDownloadTarget>, std::string>
download_modrinth_with_dependencies(app::EventSink& events,
                                    const WithDependenciesRequest& request) {
  // Kept in a local to the end of the function, so that it spans the index, the check and the last
  // save.
  const auto hold = TRY(game::profiles::hold_for_content(events, request.profile_id));
  const infra::http::Client client = infra::http::http_client();
  auto targets = TRY(dependencies::collect_modrinth_required_downloads(
      client, request.version_id, request.game_version, request.loader));
  const auto folder = TRY(modrinth_content_dir(request.category, request.profile_id));
  const auto index = TRY(installed::index_content_dir_sha1(folder));
  installed::mark_skipped_already_installed(targets, index);
  TRY(check_names_kept_apart(folder, targets));
  for (const auto& target : targets) {
    if (target.skipped) continue;
    TRY(download::save_modrinth_file(request.profile_id, target.sha1, target.url, target.filename,
                                     request.category));
  }
  return targets;
}

}  // namespace services::modrinth
