// A running game holds the versions it plays (the launched one and the one it inherits from)
// and the game root, against a removal or a move from another process, until it ends; whichever
// process launched it, since the game's own process keeps the hold. The game is a stand-in
// (stand_in_game.hpp).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "fakes/machine_game_lock.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "platform/processes.hpp"
#include "services/game/launcher/launch/pipeline.hpp"
#include "services/game/launcher/process/stop.hpp"
#include "services/game/launcher/process/supervision.hpp"
#include "services/game/settings/change.hpp"
#include "services/game/version_remove/details.hpp"
#include "stand_in_game.hpp"
#include "tools/invoke_tool.hpp"

namespace {

// Where the moves of the game data tell their progress.
fakes::RecordingAppHandle held_root_events;

namespace fs = std::filesystem;
namespace vr = services::game::version_remove;
using namespace std::chrono_literals;

constexpr auto HOLD_WAIT_LIMIT = 120s;

std::string played_refusal(const std::string& id) {
  return "Версия " + id + " используется запущенной игрой. Закройте игру и повторите удаление.";
}

class RunningGameHold : public ::testing::Test {
 protected:
  void SetUp() override {
    root = home.launcher_dir() / "game";
    launch_test::lay_out_stand_in_game(home.launcher_dir());
  }

  void TearDown() override {
    if (game_pid) platform::kill_process(game_pid);
    services::game::launcher::process::stop_game();
    EXPECT_TRUE(app.wait_until(
        [](const auto&) { return services::game::launcher::process::no_supervised_game(); },
        HOLD_WAIT_LIMIT));
  }

  // The game's process id once it plays (it runs in the game root: no instance is selected).
  std::uint64_t wait_for_game() {
    const fs::path file = root / "game.pid";
    const auto deadline = std::chrono::steady_clock::now() + HOLD_WAIT_LIMIT;
    while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(fs::exists(file)) << "the game never started";
    if (fs::exists(file)) game_pid = std::stoull(fakes::read_file(file));
    return game_pid;
  }

  invoke_tool::Answer tool_removes(const std::string& id) {
    return invoke_tool::invoke("delete_minecraft_installation",
                               {{"loader", "vanilla"}, {"itemId", id}, {"scope", "all"}});
  }

  std::expected<void, std::string> move_game_root() {
    models::settings::Settings next;
    next.game_directory = (home / "elsewhere").string();
    auto saved = services::game::settings::set_settings(held_root_events, {}, next);
    if (!saved) return std::unexpected(saved.error());
    return {};
  }

  fakes::MachineGameLock game_lock;  // a launch refuses beside another test run's game
  fakes::IsolatedHome home;
  fs::path root;
  std::uint64_t game_pid = 0;
  // The game's watcher may still be finishing when a test ends; the handle outlives it.
  fakes::RecordingAppHandle& app = *new fakes::RecordingAppHandle();
};

TEST_F(RunningGameHold, TheToolsRemovalIsRefusedWhileAGameLaunchedHereRuns) {
  auto launched = services::game::launcher::launch::launch_game(
      app, {.version_id = "child", .version_url = std::nullopt, .server_address = std::nullopt});
  ASSERT_TRUE(launched.has_value()) << launched.error();
  ASSERT_NE(wait_for_game(), 0u);

  for (const std::string id : {"base", "child"}) {
    SCOPED_TRACE(id);
    const auto removal = tool_removes(id);
    EXPECT_FALSE(removal.ok);
    EXPECT_EQ(removal.output, played_refusal(id) + "\n");
  }
  EXPECT_EQ(fakes::read_file(root / "base.jar"), "client");
  EXPECT_TRUE(fs::is_regular_file(root / "versions/child/child.json"));

  services::game::launcher::process::stop_game();
  app.wait_for_events("game-process-exited", 1);
  game_pid = 0;
  const auto removal = tool_removes("base");
  ASSERT_TRUE(removal.ok) << removal.output;
  EXPECT_FALSE(fs::exists(root / "base.jar"));
  EXPECT_FALSE(fs::exists(root / "versions/base"));
}

// The tool answers the launch and ends; the game plays on and keeps its versions and the game
// root held by itself.
TEST_F(RunningGameHold, AGameLaunchedByTheToolHoldsAfterTheToolHasEnded) {
  const auto answer = invoke_tool::invoke("launch_game", {{"versionId", "child"}});
  ASSERT_TRUE(answer.ok) << answer.output << answer.errors;
  const std::uint64_t pid = wait_for_game();
  ASSERT_NE(pid, 0u);

  auto removal =
      vr::delete_minecraft_installation(app, "vanilla", "base", vr::VersionDeleteScope::all);
  EXPECT_EQ(removal ? "removed" : removal.error(), played_refusal("base"));
  auto moved = move_game_root();
  EXPECT_EQ(moved ? "moved" : moved.error(),
            "Нельзя перенести данные игры: сейчас устанавливается или удаляется версия, запущена "
            "игра или идёт работа со сборкой. Дождитесь конца или закройте игру и повторите.");
  EXPECT_EQ(fakes::read_file(root / "base.jar"), "client");

  platform::kill_process(pid);
  const auto deadline = std::chrono::steady_clock::now() + HOLD_WAIT_LIMIT;
  while (platform::process_alive(pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  ASSERT_FALSE(platform::process_alive(pid));
  game_pid = 0;
  removal = vr::delete_minecraft_installation(app, "vanilla", "base", vr::VersionDeleteScope::all);
  ASSERT_TRUE(removal.has_value()) << removal.error();
  EXPECT_FALSE(fs::exists(root / "base.jar"));
}

}  // namespace
