#pragma once
// Unpacking a version's native libraries for a launch, every time: first from the native jars
// already present; only when that leaves the natives folder empty, or a jar did not unpack
// whole, are the missing and corrupt native jars downloaded and every jar unpacked again, and a
// jar that still does not unpack whole stops the launch.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "services/game/version_types/version_detail.hpp"

namespace services::game::runtime::launch_prep {

// Creates versions/{id}/natives, fills it and gives the folder the game is pointed at.
std::expected<std::filesystem::path, std::string> prepare_natives_for_launch(
    app::EventSink& app, const version_types::VersionDetail& detail,
    const std::filesystem::path& libraries_dir, const std::filesystem::path& versions_dir,
    std::string_view version_id);

}  // namespace services::game::runtime::launch_prep
