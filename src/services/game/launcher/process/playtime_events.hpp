#pragma once
// Announcing the play-time steps of a running game, while it runs, when it ends and when the
// launcher quits under it.
#include <optional>

#include "app/event_sink.hpp"
#include "services/game/profiles/playtime.hpp"

namespace services::game::launcher::process {

// "playtime-updated" for a saved step; nothing for none. A failure to send is ignored.
void announce_playtime_step(app::EventSink& app, const std::optional<profiles::PlaytimeStep>& step);

// At the program's exit: the measurement of a game still running is finished, which saves its
// seconds since the last step to the instance, and that step is announced.
void finish_playtime_at_exit(app::EventSink& app);

}  // namespace services::game::launcher::process
