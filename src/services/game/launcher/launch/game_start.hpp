#pragma once
// The last steps of a launch: the pre-spawn checks (paths, the running-game guards), the spawn
// of the Java process in the game folder, and handing it to supervision.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/event_sink.hpp"
#include "infra/unique_fd.hpp"
#include "services/game/launcher/process/exit_watcher.hpp"

namespace services::game::launcher::launch {

inline constexpr std::string_view ALREADY_RUNNING_HERE =
    "Игра уже запущена из этого лаунчера. Сначала остановите её.";
inline constexpr std::string_view ALREADY_RUNNING_ELSEWHERE =
    "Minecraft уже запущен (другой лаунчер или другой экземпляр). Закройте игру и попробуйте "
    "снова.";
// The previous game has ended, but its watcher's last steps (the playtime save first) did not
// end within the bound.
inline constexpr std::string_view PREVIOUS_GAME_EXIT_PENDING =
    "Предыдущая игра закрыта, но лаунчер всё ещё сохраняет её время игры: диск с папкой игры не "
    "отвечает. Подождите немного и попробуйте снова; если не поможет, проверьте этот диск.";

struct StartTiming {
  process::WatchTiming watch;
  // How long a stopped game's process may take to go before a new launch counts it as running.
  std::chrono::milliseconds stopped_game_grace{std::chrono::seconds(20)};
  // How long a launch waits in all for the previous game's exit steps. They rewrite one small
  // config.json (with an fsync) and send two events: milliseconds, but an fsync on a disk busy
  // with a large copy or a slow USB stick waits behind the writeback of what was queued before
  // it, which the kernel starts within 30 s. A minute covers the grace and one such stall;
  // longer is a disk that no longer answers, and the user is told so.
  std::chrono::milliseconds previous_exit_bound{std::chrono::minutes(1)};
};

struct GameStart {
  std::string java;
  std::vector<std::string> jvm_args;
  std::string main_class;
  std::vector<std::string> game_args;
  std::filesystem::path game_dir;  // the working folder
  std::filesystem::path client_jar;
  std::optional<std::string> instance_id;  // last played and playtime go to it
  bool hide_launcher = false;              // close_launcher_on_game_start without a join
  StartTiming timing = {};
};

// Checks, spawns and starts the supervision; answers the launch's number once the process runs.
// `held` are locks that last as long as the game: its process inherits them and its watcher
// keeps them until it has reaped it, so they hold while it runs, whichever process launched it.
std::expected<std::uint64_t, std::string> start_game(app::EventSink& app, const GameStart& start,
                                                     std::vector<infra::UniqueFd> held = {});

}  // namespace services::game::launcher::launch
