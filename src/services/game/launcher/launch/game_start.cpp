#include "services/game/launcher/launch/game_start.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <iostream>
#include <system_error>

#include "infra/fill.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "platform/child_process.hpp"
#include "services/game/launcher/process/exit_watcher.hpp"
#include "services/game/launcher/process/output_reader.hpp"
#include "services/game/launcher/process/owed_records_writer.hpp"
#include "services/game/launcher/process/playtime_events.hpp"
#include "services/game/launcher/process/running.hpp"
#include "services/game/launcher/process/state.hpp"
#include "services/game/launcher/process/supervision.hpp"
#include "services/game/profiles/playtime.hpp"

namespace services::game::launcher::launch {
namespace {

namespace fs = std::filesystem;
namespace proc = process;
using infra::fill;

// The errno of reading the path's metadata; 0 when it can be read.
int metadata_error(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? 0 : errno;
}

std::string system_text(int error) { return std::system_category().message(error); }

std::expected<void, std::string> check_paths(const GameStart& start) {
  if (!infra::utf8::is_valid(start.client_jar.native()))
    return std::unexpected("Путь к jar не в UTF-8");
  if (int e = metadata_error(start.java); e == EACCES)
    return std::unexpected(
        fill("Нет доступа к Java (os error 13): {}. Добавьте в исключения "
             "антивируса или запустите от имени администратора.",
             start.java));
  else if (e != 0)
    return std::unexpected(
        fill("Java не найдена или недоступна: {} — {}", start.java, system_text(e)));
  if (int e = metadata_error(start.game_dir); e == EACCES)
    return std::unexpected(
        fill("Нет доступа к папке игры (os error 13): {}. Перенесите игру в "
             "доступную папку или выдайте разрешения приложению.",
             start.game_dir.string()));
  else if (e != 0)
    return std::unexpected(
        fill("Папка игры недоступна: {} — {}", start.game_dir.string(), system_text(e)));
  return {};
}

// A game that has ended still has its watcher's exit steps to run (it notices the end at its
// next poll, then saves the playtime, which a busy disk can hold for seconds): a launch right
// after "stop" waits for them instead of refusing, but not for ever. Only a stopped game whose
// process is still there after the grace counts as running.
std::expected<void, std::string> check_no_game_running(const StartTiming& timing) {
  // A game whose watcher has not finished its exit steps still counts: its playtime and id
  // must not be mixed with the next game's.
  if (proc::is_our_game_process_alive()) return std::unexpected(std::string(ALREADY_RUNNING_HERE));
  switch (proc::wait_for_previous_game(timing.stopped_game_grace, timing.previous_exit_bound)) {
    case proc::PreviousGame::ended:
      break;
    case proc::PreviousGame::still_running:
      return std::unexpected(std::string(ALREADY_RUNNING_HERE));
    case proc::PreviousGame::exit_steps_pending:
      std::cerr << "[Launch] The previous game's exit steps did not end within "
                << timing.previous_exit_bound.count() << " ms\n";
      return std::unexpected(std::string(PREVIOUS_GAME_EXIT_PENDING));
  }
  proc::GAME_PROCESS_PID.store(0, std::memory_order_release);
  if (proc::is_minecraft_java_process_running_except(0))
    return std::unexpected(std::string(ALREADY_RUNNING_ELSEWHERE));
  return {};
}

// Tried, not waited for: while another writer holds the instance the time is owed to it and
// written once the hold is let go.
void record_last_played(app::EventSink& app, const std::string& id) {
  auto at = profiles::record_profile_last_played(id);
  if (at) proc::announce_last_played(app, id, *at);
  proc::write_owed_records_later(app);
}

void hide_launcher_window(app::EventSink& app) {
  proc::REOPEN_LAUNCHER_ON_GAME_EXIT.store(true, std::memory_order_release);
  try {
    if (auto main = app.window_control("main")) main->hide();
  } catch (...) {
  }
}

}  // namespace

std::expected<std::uint64_t, std::string> start_game(app::EventSink& app, const GameStart& start,
                                                     std::vector<infra::UniqueFd> held) {
  TRY(check_paths(start));
  TRY(check_no_game_running(start.timing));

  std::vector<std::string> args = start.jvm_args;
  args.push_back(start.main_class);
  args.insert(args.end(), start.game_args.begin(), start.game_args.end());
  std::vector<int> inherited;
  for (const infra::UniqueFd& fd : held) inherited.push_back(fd.get());
  auto child = platform::spawn_piped(start.java, args, start.game_dir, inherited);
  if (!child) {
    if (child.error().error == EACCES)
      return std::unexpected(fill("Отказано в доступе (os error 13). Java: {}, рабочая папка: {}",
                                  start.java, start.game_dir.string()));
    return std::unexpected(
        fill("Не удалось запустить игру (установите Java): {}", child.error().message));
  }

  // The game plays from here, and its output and its end are read from here: nothing that can
  // wait (a file lock, a busy disk) comes before the readers and the watcher, or the game
  // would block on a full pipe and its end go unseen.
  if (start.instance_id) profiles::start_playtime_session(*start.instance_id);
  const std::uint64_t launch_id = proc::LAST_LAUNCH_ID.fetch_add(1, std::memory_order_acq_rel) + 1;
  proc::begin_supervision(launch_id, child->pid());
  proc::GAME_PROCESS_PID.store(child->pid(), std::memory_order_release);
  proc::start_output_reader(app, child->take_stdout(), "stdout");
  proc::start_output_reader(app, child->take_stderr(), "stderr");
  const std::uint64_t pid = child->pid();
  proc::start_exit_watcher(app, std::move(*child), launch_id, start.timing.watch, std::move(held));
  std::cerr << "[Launch] PID: " << pid << '\n';
  if (start.instance_id) record_last_played(app, *start.instance_id);
  if (start.hide_launcher) hide_launcher_window(app);
  return launch_id;
}

}  // namespace services::game::launcher::launch
