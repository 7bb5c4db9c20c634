#pragma once
// `launch_game`: an installed version and the active account become a running game for the
// selected instance. One sequential task; it answers once the process has started.
#include <cstdint>
#include <expected>
#include <string>

#include "app/event_sink.hpp"
#include "services/game/launcher/launch/prepared_version.hpp"

namespace services::game::launcher::launch {

// Launches never overlap: a second call waits for the first to finish (and then meets the
// running-game guard), a wait said and ended by the download cancel as the launch's others are
// (job_waits::launch_wait). Answers the number of the launch, which its exit event names too. The
// handle must outlive the game.
std::expected<std::uint64_t, std::string> launch_game(app::EventSink& app,
                                                      const LaunchRequest& request);

}  // namespace services::game::launcher::launch
