/*
 * Brings the application from the command line and the data on disk to a usable state, in a fixed
 * order: requests, game data, left-over clean-up, then the desktop's icon, tray and login item.
 * Steps that can fail return an error that is printed here, and the next step runs regardless. The
 * same tray and login item functions are wrapped for later use, when settings are saved.
 */
#include "lifecycle/setup.hpp"

#include <cstdio>

#include "app/mrpack_open.hpp"
#include "app/profile_launch.hpp"
#include "lifecycle/autostart.hpp"
#include "lifecycle/tray.hpp"
#include "lifecycle/window_icon.hpp"
#include "services/game/accounts/store_files.hpp"
#include "services/game/cache.hpp"
#include "services/game/launcher/process/owed_records_writer.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/settings/store.hpp"

namespace lifecycle {

void on_setup(shell::AppHandle& app, app::PendingMrpackOpen& mrpack,
              app::PendingProfileLaunch& profile, std::span<const std::string> argv,
              const Hooks& hooks) {
  // Both requests are only stashed here, not announced as events; the slots keep them until they
  // are asked for.
  app::mrpack_open::stash_argv_mrpack_if_any(mrpack, argv);
  app::profile_launch::stash_argv_profile_launch_if_any(profile, argv);
  // An interrupted move is settled before the layout is ensured, since both work on the game data
  // and the layout should not be laid over a half-finished move.
  if (auto recovered = services::game::settings::recover_interrupted_game_root_move(); !recovered)
    std::fprintf(stderr, "[Quarnel] game data migration: %s\n", recovered.error().c_str());
  if (auto layout = services::game::settings::ensure_game_data_layout(); !layout)
    std::fprintf(stderr, "[Quarnel] game data migration: %s\n", layout.error().c_str());
  // Packs that an import left in the cache when it was killed (or an earlier release left after
  // a failed try); no import of this program runs yet.
  services::game::cache::remove_abandoned_packs();
  // What the last run's exit could not write for another job's hold of an instance.
  services::game::launcher::process::write_owed_records_later(app);
  if (auto tokens = services::game::accounts::remove_unreferenced_tokens(); !tokens)
    std::fprintf(stderr, "[Quarnel] stored tokens clean-up: %s\n", tokens.error().c_str());
  lifecycle::window_icon::apply_launcher_icon_to_main_window(app);
  if (auto tray = lifecycle::tray::setup_tray(app); !tray)
    std::fprintf(stderr, "[Quarnel] tray setup failed: %s\n", tray.error().c_str());
  const auto settings = services::game::settings::load_settings_from_disk();
  lifecycle::autostart::sync_autostart_from_settings(app, settings.autostart_enabled);
  if (hooks.ensure_example_theme) hooks.ensure_example_theme(app.resource_dir());
}

// Both callbacks hold the application by reference, so the returned object must not be used after
// the application is gone.
services::game::settings::DesktopSync desktop_sync(shell::AppHandle& app) {
  return {
      .sync_tray =
          [&app](bool visible, const std::string& language) {
            lifecycle::tray::sync_tray_from_settings(app, visible, language);
          },
      .sync_autostart =
          [&app](bool enabled) {
            lifecycle::autostart::sync_autostart_from_settings(app, enabled);
          },
  };
}

}  // namespace lifecycle
