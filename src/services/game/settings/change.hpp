#pragma once
// Applying new settings from the page and resetting them: where the game directory names another
// folder the game data moves there and the save is the move's last step (app::game_root_move),
// else the settings are saved; then the layout step, the tray and the login item.
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "app/event_sink.hpp"
#include "models/events.hpp"
#include "models/settings.hpp"

namespace services::game::settings {

// The desktop side that follows the settings. The commands wire it to the shell's tray and
// login item; neither step reports a failure.
struct DesktopSync {
  std::function<void(bool visible, const std::string& language)> sync_tray;
  std::function<void(bool enabled)> sync_autostart;
};

// A changed game directory is saved absolute ("~" and a relative path taken in the home). A move
// of the game data tells its figures as "copy-progress" events of the job "game-folder-move",
// and the job's cancel puts it back.
// What the move left in the old folder is its answer and a "game-folder-left-behind" event (the
// latter for a reset too); none when nothing stayed or nothing moved.
using LeftBehind = models::events::GameFolderLeftBehindPayload;
std::expected<std::optional<LeftBehind>, std::string> set_settings(
    app::EventSink& events, const DesktopSync& desktop, const models::settings::Settings& next);

// Saves the defaults and moves game data back to the default root, as set_settings moves it;
// only settings.json (and through it game_directory.json) changes.
std::expected<models::settings::Settings, std::string> reset_settings_to_default(
    app::EventSink& events, const DesktopSync& desktop);

}  // namespace services::game::settings
