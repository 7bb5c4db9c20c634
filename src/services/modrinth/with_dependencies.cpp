#include "services/modrinth/with_dependencies.hpp"

#include "infra/http.hpp"
#include "infra/try.hpp"
#include "services/game/profiles/content_hold.hpp"
#include "services/modrinth/content_dir.hpp"
#include "services/modrinth/dependencies.hpp"
#include "services/modrinth/download/modrinth_file.hpp"
#include "services/modrinth/installed.hpp"

namespace services::modrinth {

std::expected<std::vector<types::ModrinthDownloadTarget>, std::string>
download_modrinth_with_dependencies(app::EventSink& events,
                                    const WithDependenciesRequest& request) {
  const auto hold = TRY(game::profiles::hold_for_content(events, request.profile_id));
  const infra::http::Client client = infra::http::http_client();
  auto targets = TRY(dependencies::collect_modrinth_required_downloads(
      client, request.version_id, request.game_version, request.loader));
  const auto folder = TRY(modrinth_content_dir(request.category, request.profile_id));
  const auto index = TRY(installed::index_content_dir_sha1(folder));
  installed::mark_skipped_already_installed(targets, index);
  for (const auto& target : targets) {
    if (target.skipped) continue;
    TRY(download::save_modrinth_file(request.profile_id, target.sha1, target.url, target.filename,
                                     request.category));
  }
  return targets;
}

}  // namespace services::modrinth
