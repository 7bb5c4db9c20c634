#pragma once
// Putting the installer of one Forge or NeoForge installation in place: a jar already in
// forge_installers/{id} is reused, otherwise it is fetched, and fetched once more (from the
// official Forge Maven for a mirror URL) when the first attempt fails and the settings allow it.
// A fetched jar must match the SHA-1 its repository publishes beside it, when there is one.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "infra/http.hpp"
#include "models/settings.hpp"

namespace services::game::install {

// game root / "forge_installers" / version id / "installer.jar".
std::filesystem::path forge_installer_path(const std::filesystem::path& game_root,
                                           std::string_view version_id);

// Gives the installer's path.
std::expected<std::filesystem::path, std::string> ensure_forge_installer(
    const std::filesystem::path& game_root, std::string_view version_id,
    std::string_view installer_url, const models::settings::Settings& settings,
    const infra::http::Client& client, app::EventSink& app);

}  // namespace services::game::install
