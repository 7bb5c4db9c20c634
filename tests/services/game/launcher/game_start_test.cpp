// The running-game guards of a launch against a previous game whose exit steps are still under
// way: its watcher is slowed on purpose (a poll longer than any short wait), as a loaded
// machine or a busy disk slows it.
#include "services/game/launcher/launch/game_start.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "fakes/machine_game_lock.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "platform/child_process.hpp"
#include "platform/processes.hpp"
#include "services/game/launcher/process/state.hpp"
#include "services/game/launcher/process/stop.hpp"

namespace {

namespace launch = services::game::launcher::launch;
namespace process = services::game::launcher::process;
using namespace std::chrono_literals;

class GameStartGuard : public ::testing::Test {
 protected:
  void TearDown() override {
    process::stop_game();
    // The watchers hold the handle: the test ends only after their last step.
    EXPECT_TRUE(
        app.wait_until([](const auto&) { return process::SUPERVISED_GAME_PID.load() == 0; }, 2min));
  }

  // A "game" of the shell: `script` runs as the whole program.
  launch::GameStart game(const std::string& script, std::chrono::milliseconds poll) {
    return {.java = "/bin/sh",
            .jvm_args = {"-c", script},
            .main_class = "game",
            .game_args = {},
            .game_dir = folder.path(),
            .client_jar = folder / "client.jar",
            .instance_id = std::nullopt,
            .hide_launcher = false,
            .timing = {.watch = {.poll = poll, .flush_every = 30s}}};
  }

  std::size_t exits() const { return app.events_named("game-process-exited").size(); }

  fakes::MachineGameLock game_lock;  // a launch refuses beside another test run's game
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
    if (c.stop) process::stop_game();
    // Ended, not yet seen by its watcher: while the process still runs it is refused as running.
    while (platform::process_alive(process::SUPERVISED_GAME_PID.load()))
      std::this_thread::sleep_for(10ms);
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
  // As a stop leaves it: the id cleared and the kill not yet taken, the watcher still on it.
  auto running = platform::spawn_piped("/bin/sh", {"-c", "exec sleep 60"}, folder.path());
  ASSERT_TRUE(running.has_value());
  process::SUPERVISED_GAME_PID.store(running->pid());
  auto start = game("exit 0", 20ms);
  start.timing.stopped_game_grace = 300ms;
  auto refused = launch::start_game(app, start);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), launch::ALREADY_RUNNING_HERE);
  EXPECT_EQ(exits(), 0u);

  platform::kill_process(running->pid());
  while (!*running->try_wait()) std::this_thread::sleep_for(10ms);
  process::SUPERVISED_GAME_PID.store(0);
}

}  // namespace
