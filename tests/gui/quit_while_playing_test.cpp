// Quitting the real program while a game runs: the play time since the last periodic save is
// kept. The small Java test game plays an instance, the user closes the window (the tray setting
// off) or the session ends the program with a signal, and the instance's config then holds the
// seconds up to the quit, at once or, when another job held the instance, after the next start.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/instance_lock.hpp"
#include "fakes/machine_game_lock.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/eventually.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "services/game/launcher/fake_game.hpp"

namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using nlohmann::json;

// An installed version "fake" whose client is the test game, an offline account and a Java
// runtime for it.
void prepare_played_home(const fakes::IsolatedHome& home, const std::string& jar) {
  const fs::path data = home.launcher_dir();
  fakes::write_file(
      data / "settings.json",
      json{{"onboarding_completed", true}, {"minimize_to_tray_on_close", false}}.dump());
  fakes::write_file(data / "profile.json", json{{"nickname", "Alex"}}.dump());
  fakes::write_file(data / "game" / "fake.jar", jar);
  fakes::write_file(data / "game" / "versions" / "fake" / "fake.json",
                    json{{"id", "fake"},
                         {"mainClass", "fakegame.Main"},
                         {"arguments", {{"jvm", {"-cp", "${classpath}"}}, {"game", json::array()}}}}
                        .dump());
  gui::add_java8_runtime_slot(data);
}

// The game outlives the launcher only until its next line finds nobody reading; a test that
// stops early ends it by its id.
struct GameGuard {
  fs::path folder;
  ~GameGuard() {
    if (!fs::exists(folder / "fake-game-report.txt")) return;
    const long pid = launch_test::read_report(folder).pid;
    if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
  }
};

// An instance played in the real program: its id and folder, and the seconds the game counted.
struct Played {
  std::string id;
  fs::path folder;
  std::uint64_t ticks = 0;
};

// Plays an instance in the real program until the game has ticked twice; `before_launch` is
// given the new instance before its game starts.
void play(LauncherUnderTest& app, Played& played, std::optional<GameGuard>& guard,
          const std::function<void(const Played&)>& before_launch = nullptr) {
  const json created = app.invoke(
      "create_profile", {{"name", "Played"}, {"gameVersion", "fake"}, {"loader", "vanilla"}});
  ASSERT_TRUE(created.contains("ok")) << created.dump();
  played.id = created["ok"]["id"];
  played.folder = created["ok"]["directory"].get<std::string>();
  ASSERT_EQ(app.invoke("set_selected_profile", {{"id", played.id}}), (json{{"ok", nullptr}}));
  fakes::write_file(played.folder / "fake-game-mode.txt", "tick");
  guard.emplace(GameGuard{played.folder});
  if (before_launch) before_launch(played);

  ASSERT_EQ(app.run_async("window.__ticks = 0; window.__QUARNEL_BRIDGE__.listen("
                          "'game-console-line', (e) => { if (e.payload.line.startsWith("
                          "'Fake game tick ')) window.__ticks += 1; })"
                          ".then(() => done('listening'));"),
            "listening");
  const json launched = app.invoke("launch_game", {{"versionId", "fake"}});
  ASSERT_TRUE(launched.contains("ok") && launched["ok"]["launch_id"].is_number())
      << launched.dump() << app.app_log();
  // Each tick is a second the game has played, all of it after the measurement began.
  ASSERT_EQ(gui::wait_for(app, "window.__ticks >= 2"), true) << app.app_log();

  // Seconds are only added from here on, so the count read before the quit is a floor.
  const json ticks = app.run_async("done(window.__ticks)");
  ASSERT_TRUE(ticks.is_number()) << ticks.dump();
  played.ticks = ticks.get<std::uint64_t>();
}

std::uint64_t stored_play_time(const fs::path& folder) {
  return json::parse(fakes::read_file(folder / "config.json"))["play_time_seconds"]
      .get<std::uint64_t>();
}

void close_main_window(LauncherUnderTest& app) {
  app.run_async("window.__QUARNEL_BRIDGE__.window.getCurrentWindow().close(); done(null);");
}

// Plays the instance in the real program until the game has ticked twice, ends the program
// with `quit` and checks that the instance's config holds at least the seconds counted before.
void play_then_quit(const std::function<void(LauncherUnderTest&)>& quit) {
  const fakes::MachineGameLock game_lock;
  const std::string jar = launch_test::build_fake_game_jar();
  ASSERT_FALSE(jar.empty());
  fakes::IsolatedHome home;
  prepare_played_home(home, jar);
  LauncherUnderTest app(home.path());
  Played played;
  std::optional<GameGuard> guard;
  play(app, played, guard);
  if (::testing::Test::HasFatalFailure()) return;
  quit(app);
  EXPECT_EQ(app.wait_for_exit(), 0) << app.app_log();

  EXPECT_GE(stored_play_time(played.folder), played.ticks) << app.app_log();
  // Its normal finish closed the single-instance socket too.
  EXPECT_FALSE(fs::exists(home.path() / "runtime" / "com.quarnel.launcher.sock"));
}

TEST(QuitWhilePlaying, ClosingTheWindowKeepsThePlayTimeUpToTheQuit) {
  play_then_quit(close_main_window);
}

// Another job (here: this process, as a copy of the instance in another process would) holds
// the instance from before the game starts until after the user quits: the program ends all the
// same, lets the single-instance socket go, and keeps the start and the seconds it could not
// write; the next start writes them.
TEST(QuitWhilePlaying, AQuitUnderAnotherJobsHoldEndsAndTheNextStartSavesThePlayTime) {
  const fakes::MachineGameLock game_lock;
  const std::string jar = launch_test::build_fake_game_jar();
  ASSERT_FALSE(jar.empty());
  fakes::IsolatedHome home;
  prepare_played_home(home, jar);
  const fs::path kept = home.launcher_dir() / "owed_records.json";
  Played played;
  std::optional<GameGuard> guard;
  {
    LauncherUnderTest app(home.path());
    std::optional<infra::UniqueFd> held;
    play(app, played, guard, [&](const Played& instance) {
      auto lock = app::instance_lock::hold(
          home.launcher_dir() / "game", instance.id, app::instance_lock::Use::write,
          infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE));
      ASSERT_TRUE(lock) << lock.error();
      held = std::move(*lock);
    });
    if (HasFatalFailure()) return;
    close_main_window(app);
    EXPECT_EQ(app.wait_for_exit(), 0) << app.app_log();
    EXPECT_FALSE(fs::exists(home.path() / "runtime" / "com.quarnel.launcher.sock"));
    ASSERT_TRUE(fs::exists(kept)) << app.app_log();
  }

  LauncherUnderTest next(home.path());
  EXPECT_TRUE(gui::eventually([&] {
    return !fs::exists(kept) && stored_play_time(played.folder) >= played.ticks;
  })) << "kept: "
      << fs::exists(kept) << ", stored " << stored_play_time(played.folder) << " s of "
      << played.ticks << next.app_log();
  EXPECT_TRUE(
      json::parse(fakes::read_file(played.folder / "config.json"))["last_played_at"].is_number());
}

// Log-out and shut-down end the program with SIGTERM or SIGHUP, a terminal's Ctrl+C with SIGINT.
class QuitBySignal : public ::testing::TestWithParam<int> {};

TEST_P(QuitBySignal, KeepsThePlayTimeUpToTheSignal) {
  play_then_quit([](LauncherUnderTest& app) { ASSERT_EQ(::kill(app.pid(), GetParam()), 0); });
}

INSTANTIATE_TEST_SUITE_P(QuitWhilePlaying, QuitBySignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
