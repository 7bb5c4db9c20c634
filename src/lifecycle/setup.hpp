#pragma once
// The setup step, run once on the main thread when the event loop starts.
#include <span>
#include <string>

#include "app/pending_slot.hpp"
#include "lifecycle/hooks.hpp"
#include "services/game/settings/change.hpp"
#include "shell/app_handle.hpp"

namespace lifecycle {

// Stashes the command line's .mrpack and "--launch-profile" requests, ensures the game data
// layout, removes stored tokens that no account refers to, sets the window icon, builds the
// tray, syncs auto-start and installs the example theme. Failures of the layout, the token
// clean-up and the tray are printed; the step never fails.
void on_setup(shell::AppHandle& app, app::PendingMrpackOpen& mrpack,
              app::PendingProfileLaunch& profile, std::span<const std::string> argv,
              const Hooks& hooks);

// The tray and the login item following saved settings, for the command context.
services::game::settings::DesktopSync desktop_sync(shell::AppHandle& app);

}  // namespace lifecycle
