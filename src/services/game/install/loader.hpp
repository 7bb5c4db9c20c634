#pragma once
// Installing a Fabric or Quilt loader profile: the loader's profile, the base game version it
// inherits from (client jar, libraries, natives, assets, base JSON), the profile's own libraries,
// and versions/{profile id}/profile.json written last. Downloads run one after another.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"

namespace services::game::install {

// Gives the installed profile id. Older Fabric profiles of the game version are removed only
// once the new profile is written, so a failed install keeps the previous one usable.
std::expected<std::string, std::string> install_fabric(app::EventSink& app,
                                                       std::string_view game_version,
                                                       std::string_view loader_version);

// Without a loader version (or a blank one) the newest Quilt build is chosen. Quilt profiles of
// one game version coexist.
std::expected<std::string, std::string> install_quilt(
    app::EventSink& app, std::string_view game_version,
    std::optional<std::string_view> loader_version);

// The version of the Quilt loader with the greatest build for the game version; the first
// listed wins a tie.
std::expected<std::string, std::string> select_latest_quilt_loader(std::string_view game_version);

}  // namespace services::game::install
