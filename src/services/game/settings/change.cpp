#include "services/game/settings/change.hpp"

#include <optional>

#include "app/game_data_migrate.hpp"
#include "app/game_root_lock.hpp"
#include "app/game_root_move.hpp"
#include "infra/try.hpp"
#include "models/events.hpp"
#include "services/game/copy_progress.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/settings/store.hpp"

namespace services::game::settings {
namespace {

namespace fs = std::filesystem;
namespace migrate = app::game_data_migrate;

// Enough to say where to look; the count says how many there are in all.
constexpr std::size_t kLeftBehindShown = 20;

// Held from before the data moves until the settings name the new root; refused while a version
// is installed or removed in the game root, a game plays from it or a job writes or reads an
// instance whole, in this process or another.
std::expected<infra::UniqueFd, std::string> hold_game_root_for_move() {
  auto held = TRY(app::game_root_lock::try_hold_for_move());
  if (!held)
    return std::unexpected(
        "Нельзя перенести данные игры: сейчас устанавливается или удаляется версия, запущена "
        "игра или идёт работа со сборкой. Дождитесь конца или закройте игру и повторите.");
  return std::move(*held);
}

// Saves `next`, whose game directory differs from `previous` as stored: where it names another
// folder the game data moves there first, and the save is the move's last step, so a refused or
// failed move leaves the settings (and the data) as they were.
// What stayed in the old folder, told to the page as an event; none when nothing stayed.
std::optional<LeftBehind> say_left_behind(app::EventSink& events, const fs::path& old_root,
                                          const std::vector<fs::path>& entries) {
  if (entries.empty()) return std::nullopt;
  LeftBehind left{.old_root = old_root.string(), .entries = {}, .count = entries.size()};
  for (const fs::path& entry : entries) {
    if (left.entries.size() == kLeftBehindShown) break;
    left.entries.push_back(entry.lexically_relative(old_root).string());
  }
  events.emit(left.event_name, models::events::to_json(left));
  return left;
}

std::expected<std::optional<LeftBehind>, std::string> save_with_game_root(
    app::EventSink& events, const std::optional<std::string>& previous, const Settings& next) {
  const auto old_root = TRY(migrate::game_root_from_directory_setting(previous));
  const auto new_root = TRY(migrate::game_root_from_directory_setting(next.game_directory));
  auto save = [&] { return save_settings_to_disk(next); };
  if (migrate::same_root(old_root, new_root)) {
    TRY(save());
    return std::nullopt;
  }
  // Refused before the game root is even held; the move checks again once it holds it.
  TRY(app::game_root_move::check_new_root(old_root, new_root));
  const auto moving = TRY(hold_game_root_for_move());
  auto meter = copy_progress::job_meter(events, "game-folder-move", new_root.string());
  const auto moved = TRY(app::game_root_move::move_game_root(old_root, new_root, save, &meter));
  return say_left_behind(events, old_root, moved.left_behind);
}

}  // namespace

std::expected<std::optional<LeftBehind>, std::string> set_settings(app::EventSink& events,
                                                                   const DesktopSync& desktop,
                                                                   const Settings& given) {
  const Settings current = load_settings_from_disk();
  Settings next = given;
  std::optional<LeftBehind> left;
  // Compared as stored: a root set before, relative or not, stays as it is while it is kept.
  if (current.game_directory != next.game_directory) {
    next.game_directory = TRY(migrate::absolute_game_directory(next.game_directory));
    left = TRY(save_with_game_root(events, current.game_directory, next));
  } else {
    TRY(save_settings_to_disk(next));
  }
  TRY(ensure_game_data_layout());
  if (desktop.sync_tray) desktop.sync_tray(next.minimize_to_tray_on_close, next.interface_language);
  if (desktop.sync_autostart) desktop.sync_autostart(next.autostart_enabled);
  return left;
}

std::expected<Settings, std::string> reset_settings_to_default(app::EventSink& events,
                                                               const DesktopSync& desktop) {
  const Settings current = load_settings_from_disk();
  // A reset brings back the defaults, not the first start: a finished onboarding stays finished.
  Settings defaults{};
  defaults.onboarding_completed = current.onboarding_completed;
  TRY(save_with_game_root(events, current.game_directory, defaults));
  TRY(ensure_game_data_layout());
  if (desktop.sync_tray)
    desktop.sync_tray(defaults.minimize_to_tray_on_close, defaults.interface_language);
  if (desktop.sync_autostart) desktop.sync_autostart(defaults.autostart_enabled);
  return defaults;
}

}  // namespace services::game::settings
