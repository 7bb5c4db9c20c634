#pragma once
// The logging configuration a version ships for its client (a log4j file that also closes the
// remote-code hole of older log4j releases): stored as assets/log_configs/<id> and named to the
// JVM by the entry's argument.
#include <expected>
#include <filesystem>
#include <string>

#include "infra/http.hpp"
#include "services/game/runtime/downloads/progress.hpp"
#include "services/game/version_types/version_detail.hpp"

namespace services::game::install {

// assets/log_configs/<file id>, downloaded with its SHA-1 checked unless a copy that verifies is
// there. An id that is not one plain name is refused.
std::expected<std::filesystem::path, std::string> ensure_log_config(
    const infra::http::Client& client, const version_types::LoggingFile& file,
    const std::filesystem::path& assets_dir, runtime::downloads::DownloadProgress& progress);

// The entry's argument with every "${path}" replaced by the stored file's path.
std::string log_config_argument(const version_types::LoggingEntry& entry,
                                const std::filesystem::path& file);

}  // namespace services::game::install
