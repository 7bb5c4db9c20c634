#pragma once
// The writer's turn of an instance that content is downloaded into, held for the download and
// its placing, so that no rename moves the instance away from under the file on its way in.
#include <expected>
#include <optional>
#include <string>

#include "app/event_sink.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::profiles {

// None for content saved to the game root. A wait for another's hold of the instance is said as
// the job "content" of the instance's id, and the download cancel ends it.
std::expected<std::optional<settings::InstanceHold>, std::string> hold_for_content(
    app::EventSink& events, const std::optional<std::string>& profile_id);

}  // namespace services::game::profiles
