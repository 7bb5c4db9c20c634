/*
 * Fetches a version's logging configuration into the assets folder and builds the JVM argument
 * that points to it; the path returned by the first function is meant for the second.
 */
#include "services/game/install/log_config.hpp"

#include "app/path_component.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/game/runtime/downloads.hpp"

namespace services::game::install {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> ensure_log_config(
    const infra::http::Client& client, const version_types::LoggingFile& file,
    const fs::path& assets_dir, runtime::downloads::DownloadProgress& progress) {
  // The id becomes a file name, so it is checked before the path is built.
  if (auto valid = app::paths::validate_path_component(file.id); !valid)
    return std::unexpected("Конфигурация логирования: " + valid.error());
  const fs::path target = assets_dir / "log_configs" / file.id;
  TRY(runtime::downloads::download_file_checked(client, {file.url, target, file.sha1}, progress));
  return target;
}

std::string log_config_argument(const version_types::LoggingEntry& entry, const fs::path& file) {
  // An argument without the placeholder comes back unchanged.
  return infra::text::replace_all(entry.argument, "${path}", file.string());
}

}  // namespace services::game::install
