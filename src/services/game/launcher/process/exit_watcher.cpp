#include "services/game/launcher/process/exit_watcher.hpp"

#include <optional>
#include <thread>

#include "models/events.hpp"
#include "services/game/launcher/process/owed_records_writer.hpp"
#include "services/game/launcher/process/playtime_events.hpp"
#include "services/game/launcher/process/state.hpp"
#include "services/game/launcher/process/supervision.hpp"
#include "services/game/profiles/playtime.hpp"

namespace services::game::launcher::process {
namespace {

using Clock = std::chrono::steady_clock;

template <class Payload>
void emit(app::EventSink& app, const Payload& payload) {
  try {
    app.emit(Payload::event_name, models::events::to_json(payload));
  } catch (...) {
  }
}

std::optional<std::int32_t> exit_code_of(
    const std::expected<std::optional<platform::ExitStatus>, std::string>& status) {
  if (!status || !*status) return std::nullopt;
  return (*status)->code;  // none when a signal ended it
}

void reopen_launcher_window(app::EventSink& app) {
  if (!REOPEN_LAUNCHER_ON_GAME_EXIT.exchange(false, std::memory_order_acq_rel)) return;
  try {
    if (auto main = app.window_control("main")) {
      main->show();
      main->set_focus();
    }
  } catch (...) {
  }
}

}  // namespace

void watch_until_exit(app::EventSink& app, platform::ChildProcess& child, std::uint64_t launch_id,
                      const WatchTiming& timing, std::vector<infra::UniqueFd> held) {
  Clock::time_point last_flush = Clock::now();
  std::optional<std::int32_t> exit_code;
  for (;;) {
    auto status = look_at_supervised_game(child);
    if (!status || *status) {
      exit_code = exit_code_of(status);
      break;
    }
    if (Clock::now() - last_flush >= timing.flush_every) {
      announce_playtime_step(app, profiles::flush_active_playtime());
      last_flush = Clock::now();
    }
    std::this_thread::sleep_for(timing.poll);
  }
  // The game's process has ended with its copies of the locks: whoever hears of the exit finds
  // them free.
  held.clear();
  // The session is closed before the id is cleared: once the id is gone a new launch may start
  // its own session, which this game's last step must not close. Seconds that another writer's
  // hold of the instance keeps from being saved now are written once it lets go.
  const auto last_step = profiles::finish_playtime_session();
  write_owed_records_later(app);
  std::uint64_t own = child.pid();
  GAME_PROCESS_PID.compare_exchange_strong(own, 0, std::memory_order_acq_rel);
  emit(app, models::events::GameProcessExitedPayload{exit_code, launch_id});
  announce_playtime_step(app, last_step);
  reopen_launcher_window(app);
  child.close_pipes();
  end_supervision(launch_id);
}

void start_exit_watcher(app::EventSink& app, platform::ChildProcess child, std::uint64_t launch_id,
                        WatchTiming timing, std::vector<infra::UniqueFd> held) {
  std::thread([&app, child = std::move(child), launch_id, timing,
               held = std::move(held)]() mutable {
    watch_until_exit(app, child, launch_id, timing, std::move(held));
  }).detach();
}

}  // namespace services::game::launcher::process
