// The running-game guards of a launch against a previous game whose exit steps are still under
// way: its watcher is slowed on purpose (a poll longer than any short wait, or a playtime save
// on a disk that stopped answering), as a loaded machine or a busy disk slows it.
#include "services/game/launcher/launch/game_start.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "fakes/machine_game_lock.hpp"
#include "fakes/process_at_pid.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/stalled_file.hpp"
#include "fakes/temp_dir.hpp"
#include "platform/processes.hpp"
#include "services/game/launcher/process/running.hpp"
#include "services/game/launcher/process/state.hpp"
#include "services/game/launcher/process/stop.hpp"
#include "services/game/launcher/process/supervision.hpp"
#include "shell_game.hpp"

namespace {

namespace launch = services::game::launcher::launch;
namespace process = services::game::launcher::process;
using namespace std::chrono_literals;

class GameStartGuard : public ::testing::Test {
 protected:
  void TearDown() override {
    process::stop_game();
    // The watchers hold the handle: the test ends only after their last step.
    EXPECT_TRUE(app.wait_until([](const auto&) { return process::no_supervised_game(); }, 2min));
  }

  launch::GameStart game(const std::string& script, std::chrono::milliseconds poll) {
    return launch_test::shell_game(script, folder.path(), std::nullopt,
                                   {.poll = poll, .flush_every = 30s});
  }

  std::size_t exits() const { return app.events_named("game-process-exited").size(); }

  struct StuckWatcher {
    std::uint64_t pid = 0;  // the ended game's
    std::unique_ptr<fakes::StalledFile> disk;
  };

  // A game of an instance that ends (stopped, or by itself as a crash) after its instance's
  // config.json has stopped answering, as on a disk that went away: its watcher has reaped it
  // and hangs in the playtime save of its last steps.
  StuckWatcher end_game_behind_a_dead_disk(bool stop) {
    const auto config = home.launcher_dir() / "game/instances/inst/config.json";
    fakes::write_file(config, R"({"id": "inst", "name": "N", "game_version": "1.20.1",
        "loader": "vanilla", "loader_version": null, "created_at": 1})");
    const std::size_t announced = exits();
    auto start = game("exec sleep 60", 20ms);
    start.instance_id = "inst";
    auto started = launch::start_game(app, start);
    EXPECT_TRUE(started.has_value()) << started.error();
    StuckWatcher stuck{.pid = process::GAME_PROCESS_PID.load(), .disk = nullptr};
    std::this_thread::sleep_for(1100ms);  // a whole second of play, which the last step saves
    stuck.disk = std::make_unique<fakes::StalledFile>(config);
    if (stop)
      process::stop_game();
    else
      platform::kill_process(stuck.pid);
    EXPECT_TRUE(stuck.disk->wait_for_reader(1min)) << "the watcher never saved the playtime";
    EXPECT_EQ(exits(), announced);  // still in the step before the exit is announced
    return stuck;
  }

  // `start` on a thread while the watcher is stuck, then `meanwhile`, then the disk is back.
  // The test waits a bound of its own: a launch that waits for ever fails it instead of
  // hanging it (none is that answer).
  std::optional<std::expected<std::uint64_t, std::string>> launch_behind(
      StuckWatcher& stuck, const launch::GameStart& start,
      const std::function<void()>& meanwhile = [] {}) {
    auto pending = std::async(std::launch::async, [&] { return launch::start_game(app, start); });
    const bool answered = pending.wait_for(30s) == std::future_status::ready;
    meanwhile();
    stuck.disk->release();
    if (!answered) return std::nullopt;
    return pending.get();
  }

  fakes::MachineGameLock game_lock;  // a launch refuses beside another test run's game
  fakes::IsolatedHome home;
  fakes::TempDir folder;
  fakes::RecordingAppHandle app;
};

TEST_F(GameStartGuard, ALaunchRightAfterTheGameEndedWaitsForItsSlowWatcherInsteadOfRefusing) {
  struct Case {
    const char* name;
    const char* first_game;
    bool stop;
  } cases[] = {
      {"stopped by the user", "exec sleep 60", true},
      {"ended by itself", "exit 0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = exits();
    // The watcher's first look comes after 6 s: longer than a short fixed wait for it.
    auto first = launch::start_game(app, game(c.first_game, 6s));
    ASSERT_TRUE(first.has_value()) << first.error();
    const std::uint64_t pid = process::GAME_PROCESS_PID.load();
    if (c.stop) process::stop_game();
    // Ended, not yet seen by its watcher: while the process still runs it is refused as running.
    while (platform::process_alive(pid)) std::this_thread::sleep_for(10ms);
    auto second = launch::start_game(app, game("exit 0", 20ms));
    ASSERT_TRUE(second.has_value()) << second.error();
    EXPECT_GT(*second, *first);
    // The previous game's exit was announced before the next one started.
    ASSERT_GE(exits(), before + 1);
    EXPECT_EQ(
        nlohmann::json::parse(app.events_named("game-process-exited")[before].payload)["launch_id"],
        *first);
    app.wait_for_events("game-process-exited", before + 2);
  }
}

TEST_F(GameStartGuard, AStoppedGameWhoseProcessStaysPastTheGraceCountsAsRunning) {
  auto running = launch::start_game(app, game("exec sleep 60", 20ms));
  ASSERT_TRUE(running.has_value()) << running.error();
  // As a stop leaves it: the id cleared and the kill not yet taken, the watcher still on it.
  const std::uint64_t pid = process::GAME_PROCESS_PID.exchange(0);
  auto start = game("exit 0", 20ms);
  start.timing.stopped_game_grace = 300ms;
  auto refused = launch::start_game(app, start);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), launch::ALREADY_RUNNING_HERE);
  EXPECT_EQ(exits(), 0u);
  platform::kill_process(pid);  // the kill taken at last: the watcher ends
}

TEST_F(GameStartGuard, ALaunchBehindAWatcherStuckInItsLastStepsEndsWithAMessageAtTheBound) {
  StuckWatcher stuck = end_game_behind_a_dead_disk(true);
  auto later = game("exit 0", 20ms);
  later.timing.previous_exit_bound = 1s;
  auto refused = launch_behind(stuck, later);
  ASSERT_TRUE(refused) << "the launch still waited for the stuck watcher after 30 s";
  ASSERT_FALSE(refused->has_value());
  EXPECT_EQ(refused->error(), launch::PREVIOUS_GAME_EXIT_PENDING);

  // The disk back, the watcher ends and the next launch goes ahead.
  ASSERT_TRUE(app.wait_until([](const auto&) { return process::no_supervised_game(); }, 1min));
  auto again = launch::start_game(app, game("exit 0", 20ms));
  ASSERT_TRUE(again.has_value()) << again.error();
  app.wait_for_events("game-process-exited", 2);
}

TEST_F(GameStartGuard, AReapedGamesIdGivenToAnotherProcessIsNotTakenForTheGame) {
  struct Case {
    const char* name;
    bool stop;
  } cases[] = {{"stopped by the user", true}, {"ended by itself", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = exits();
    StuckWatcher stuck = end_game_behind_a_dead_disk(c.stop);
    // The system gives the reaped game's id to a new process that has nothing to do with it.
    auto other = fakes::ProcessAtPid::start(stuck.pid);
    if (!other) GTEST_SKIP() << "no process can be started at a chosen id: " << other.error();
    ASSERT_EQ(other->pid(), stuck.pid);
    auto later = game("exit 0", 20ms);
    later.timing.stopped_game_grace = 300ms;
    later.timing.previous_exit_bound = 1s;
    auto waited = launch_behind(stuck, later, [&] {
      // Neither the running check nor a stop takes the other process for the game.
      EXPECT_FALSE(process::is_our_game_process_alive());
      process::stop_game();
    });
    ASSERT_TRUE(waited) << "the launch still waited for the stuck watcher after 30 s";
    // Not refused as running: it waited for the watcher's last steps, up to the bound.
    ASSERT_FALSE(waited->has_value());
    EXPECT_EQ(waited->error(), launch::PREVIOUS_GAME_EXIT_PENDING);

    // Those steps done, a launch goes ahead while the other process still has the id.
    ASSERT_TRUE(app.wait_until([](const auto&) { return process::no_supervised_game(); }, 1min));
    auto again = launch::start_game(app, later);
    ASSERT_TRUE(again.has_value()) << again.error();
    app.wait_for_events("game-process-exited", before + 2);
    EXPECT_TRUE(platform::process_alive(other->pid())) << "the stop killed another process";
  }
}

}  // namespace
