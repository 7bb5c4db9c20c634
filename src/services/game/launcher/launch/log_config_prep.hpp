#pragma once
// Before a launch: the version's client logging configuration, fetched when it is missing or
// fails its SHA-1, and the JVM argument that names it.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "services/game/version_types/version_detail.hpp"

namespace services::game::launcher::launch {

// None for a version without a client logging entry.
std::expected<std::optional<std::string>, std::string> prepare_log_config_for_launch(
    app::EventSink& app, const version_types::VersionDetail& detail,
    const std::filesystem::path& assets_dir, std::string_view version_id);

}  // namespace services::game::launcher::launch
