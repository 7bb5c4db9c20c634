#pragma once
// Installing Forge and NeoForge by running the loader's own installer jar against the game root:
// first the vanilla base version, launcher_profiles.json, the installer and the vanilla client
// jar are made sure of, then the installer runs on a Mojang Java runtime, and its version JSON
// ends up under the installation's own id. Nothing done is undone when a step fails.
#include <expected>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"

namespace services::game::install {

// `version_id` is "{game}-forge-{build}" or "{game}-neoforge-{build}"; `installer_url` must lie
// under the Forge or NeoForge repositories.
std::expected<void, std::string> install_forge(app::EventSink& app, std::string_view version_id,
                                               std::string_view installer_url);

// Builds the installer URL of the NeoForge build in the id and installs it.
std::expected<void, std::string> install_neoforge(app::EventSink& app, std::string_view version_id);

}  // namespace services::game::install
