/*
 * Sorts the run loop's events by type and hands each to its own handler, and serves the arguments
 * of a second start. Requests for the page leave as events with a compact JSON payload. An opened
 * pack is also put into the pending slot that the caller shares, while a second start's is only
 * announced.
 */
#include "lifecycle/run_events.hpp"

#include "app/file_url.hpp"
#include "app/mrpack_open.hpp"
#include "app/profile_launch.hpp"
#include "json/record.hpp"
#include "services/game/settings/store.hpp"

namespace lifecycle {
namespace {

void announce_mrpack(shell::AppHandle& app, const std::filesystem::path& path) {
  const app::mrpack_open::MrpackOpenEventPayload payload{app::mrpack_open::path_text(path)};
  app.emit(app::mrpack_open::MrpackOpenEventPayload::event_name, json::write_compact(payload));
}

void on_opened(shell::AppHandle& app, app::PendingMrpackOpen& mrpack,
               const shell::OpenedUrls& opened) {
  for (const auto& url : opened.urls) {
    const auto path = app::file_url::to_local_path(url);
    if (!path || !app::mrpack_open::is_mrpack_path(*path)) continue;
    // Stashed before it is announced, so that the slot is already filled when a listener reacts to
    // the event.
    app::mrpack_open::stash_mrpack_path(mrpack, *path);
    announce_mrpack(app, *path);
  }
}

void on_exit(shell::AppHandle& app, const Hooks& hooks) {
  // Calling an empty std::function throws, hence the test before each hook. Play time goes first,
  // since its hook still needs the application to emit through.
  if (hooks.finish_playtime_session) hooks.finish_playtime_session(app);
  if (hooks.discord_shutdown) hooks.discord_shutdown();
}

void on_close_requested(shell::AppHandle& app, shell::CloseRequested& close, const Hooks& hooks) {
  if (close.label != "main") return;
  const auto settings = services::game::settings::load_settings_from_disk();
  if (settings.minimize_to_tray_on_close) {
    // This has to happen within the handler: the callback belongs to the caller's event, which is
    // why the event is passed by non-const reference.
    if (close.prevent_close) close.prevent_close();
    if (auto main = app.window("main")) main->hide();
    return;
  }
  if (hooks.discord_shutdown) hooks.discord_shutdown();
  app.exit(0);
}

}  // namespace

void on_run_event(shell::AppHandle& app, app::PendingMrpackOpen& mrpack, shell::RunEvent& event,
                  const Hooks& hooks) {
  if (auto* opened = std::get_if<shell::OpenedUrls>(&event)) on_opened(app, mrpack, *opened);
  if (std::holds_alternative<shell::ExitEvent>(event)) on_exit(app, hooks);
  if (auto* close = std::get_if<shell::CloseRequested>(&event))
    on_close_requested(app, *close, hooks);
}

void on_second_instance(shell::AppHandle& app, std::span<const std::string> args) {
  for (const auto& arg : args) {
    const auto path = app::mrpack_open::path_from_cli_arg(arg);
    // An argument that gives no path ends the search, while a path that is no .mrpack is passed
    // over. At most one pack is announced.
    if (!path) break;
    if (!app::mrpack_open::is_mrpack_path(*path)) continue;
    announce_mrpack(app, *path);
    break;
  }
  // Looked for in the whole argument list, whatever the loop found, so one start can send both
  // events.
  if (auto id = app::profile_launch::extract_profile_launch_from_os_args(args)) {
    const app::profile_launch::ProfileLaunchEventPayload payload{*id};
    app.emit(app::profile_launch::ProfileLaunchEventPayload::event_name,
             json::write_compact(payload));
  }
  if (auto main = app.window("main")) {
    main->show();
    main->set_focus();
  }
}

}  // namespace lifecycle
