#include "services/game/launcher/launch/log_config_prep.hpp"

#include "infra/try.hpp"
#include "services/game/install/log_config.hpp"
#include "services/game/runtime/downloads/app_events.hpp"

namespace services::game::launcher::launch {

std::expected<std::optional<std::string>, std::string> prepare_log_config_for_launch(
    app::EventSink& app, const version_types::VersionDetail& detail,
    const std::filesystem::path& assets_dir, std::string_view version_id) {
  if (!detail.logging || !detail.logging->client) return std::nullopt;
  const auto& entry = *detail.logging->client;
  // A stored copy that fails its SHA-1 is fetched again rather than handed to the game.
  const infra::http::Client client = infra::http::http_client_for_binary_download();
  runtime::downloads::DownloadProgress progress(std::string(version_id), 0,
                                                runtime::downloads::emit_to(app));
  auto file = install::ensure_log_config(client, entry.file, assets_dir, progress);
  progress.flush();
  return install::log_config_argument(entry, TRY(std::move(file)));
}

}  // namespace services::game::launcher::launch
