// A game whose instance another job holds (a copy, a clean-up, a restore of it, in another
// process) plays as any other: its output and its end are read from its first instant, and what
// it writes to the instance (its start's time, its play time) waits for the hold instead of the
// game, the watcher or the next launch, and is written, whole, once the hold is let go. The games
// are programs of the shell (shell_game.hpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/instance_lock.hpp"
#include "fakes/machine_game_lock.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/launcher/launch/game_start.hpp"
#include "services/game/launcher/process/playtime_events.hpp"
#include "services/game/launcher/process/stop.hpp"
#include "services/game/launcher/process/supervision.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/playtime.hpp"
#include "shell_game.hpp"

namespace {

namespace fs = std::filesystem;
namespace launch = services::game::launcher::launch;
namespace process = services::game::launcher::process;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr auto HELD_INSTANCE_BOUND = 60s;
constexpr int START_LINES = 15000;  // about 300 KB, far more than a pipe holds

class HeldInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    root = home.launcher_dir() / "game";
    config = root / "instances/inst/config.json";
    fakes::write_file(config, R"({"id": "inst", "name": "N", "game_version": "1.20.1",
        "loader": "vanilla", "loader_version": null, "created_at": 1})");
  }

  void TearDown() override {
    held.reset();
    process::stop_game();
    EXPECT_TRUE(app.wait_until([](const auto&) { return process::no_supervised_game(); },
                               HELD_INSTANCE_BOUND));
  }

  // Held as another process's copy of the instance holds it.
  void hold_instance() {
    auto lock =
        app::instance_lock::hold(root, "inst", app::instance_lock::Use::write,
                                 infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE));
    ASSERT_TRUE(lock) << lock.error();
    held = std::move(*lock);
  }

  launch::GameStart game(const std::string& script) {
    return launch_test::shell_game(script, folder.path(), "inst",
                                   {.poll = 20ms, .flush_every = 1s});
  }

  std::optional<std::expected<std::uint64_t, std::string>> start_within_bound(
      const launch::GameStart& start) {
    auto started = std::async(std::launch::async, [&] { return launch::start_game(app, start); });
    if (started.wait_for(HELD_INSTANCE_BOUND) != std::future_status::ready) {
      held.reset();  // the launch waits for the hold: let it end before the test does
      return std::nullopt;
    }
    return started.get();
  }

  // Over the events given (a wait's condition sees them under the handle's lock), or over all.
  using Events = std::vector<fakes::RecordedEvent>;
  static std::size_t count(const Events& events, std::string_view name) {
    return std::ranges::count_if(events, [&](const auto& e) { return e.name == name; });
  }
  std::size_t count(std::string_view name) const { return count(app.events(), name); }
  std::size_t lines(const std::string& text) const {
    std::size_t n = 0;
    for (const auto& e : app.events_named("game-console-line"))
      if (json::parse(e.payload)["line"] == text) ++n;
    return n;
  }
  static std::uint64_t played_seconds_announced(const Events& events) {
    std::uint64_t sum = 0;
    for (const auto& e : events)
      if (e.name == "playtime-updated")
        sum += json::parse(e.payload)["delta_seconds"].get<std::uint64_t>();
    return sum;
  }
  std::uint64_t played_seconds_announced() const { return played_seconds_announced(app.events()); }
  models::profile::InstanceConfig stored() const {
    return *services::game::profiles::read_instance_config(config);
  }

  fakes::MachineGameLock game_lock;  // a launch refuses beside another test run's game
  fakes::IsolatedHome home;
  fakes::TempDir folder;
  fs::path root;
  fs::path config;
  std::optional<infra::UniqueFd> held;
  // What the games owe their instance is written after their watchers end; the handle outlives
  // that writer.
  fakes::RecordingAppHandle& app = *new fakes::RecordingAppHandle();
};

TEST_F(HeldInstance, TheGameIsReadAndWatchedAtOnceAndItsRecordsAreWrittenOnceTheHoldIsLetGo) {
  hold_instance();
  // Much output at once, then two seconds of play.
  const std::string script = "yes 'Fake game start line' | head -n " + std::to_string(START_LINES) +
                             "; sleep 2; echo 'Fake game end'";
  auto first = start_within_bound(game(script));
  ASSERT_TRUE(first) << "the launch waited for the instance's hold";
  ASSERT_TRUE(first->has_value()) << first->error();
  ASSERT_TRUE(app.wait_until(
      [&](const Events& events) { return count(events, "game-process-exited") == 1; },
      HELD_INSTANCE_BOUND))
      << "the game's end was not seen while the instance was held";
  EXPECT_EQ(lines("Fake game start line"), std::size_t(START_LINES));
  EXPECT_EQ(lines("Fake game end"), 1u);
  // Nothing was written under the other job's hold.
  EXPECT_EQ(count("last-played-updated"), 0u);
  EXPECT_EQ(stored().last_played_at, std::nullopt);
  EXPECT_EQ(stored().play_time_seconds, 0u);

  // The next launch goes ahead meanwhile: the ended game's last steps are done.
  auto second = start_within_bound(game("sleep 1"));
  ASSERT_TRUE(second) << "the next launch waited for the instance's hold";
  ASSERT_TRUE(second->has_value()) << second->error();
  ASSERT_TRUE(app.wait_until(
      [&](const Events& events) { return count(events, "game-process-exited") == 2; },
      HELD_INSTANCE_BOUND));

  held.reset();
  // Every second played and the last start reach the instance, and are announced.
  ASSERT_TRUE(app.wait_until(
      [&](const Events& events) {
        return count(events, "last-played-updated") == 1 && played_seconds_announced(events) >= 2 &&
               stored().play_time_seconds == played_seconds_announced(events);
      },
      HELD_INSTANCE_BOUND))
      << "announced " << played_seconds_announced() << " s, stored " << stored().play_time_seconds
      << " s, " << count("last-played-updated") << " last-played events";
  const json last_played = json::parse(app.events_named("last-played-updated")[0].payload);
  EXPECT_EQ(last_played["profile_id"], "inst");
  EXPECT_EQ(stored().last_played_at, last_played["last_played_at"].get<std::uint64_t>());
  const json total = json::parse(app.events_named("playtime-updated").back().payload);
  EXPECT_EQ(total["total_seconds"].get<std::uint64_t>(), stored().play_time_seconds);
}

// Quitting the launcher under a game whose instance is held still saves the game's play time:
// the quit waits a moment for the hold, and writes it once the hold is let go meanwhile.
TEST_F(HeldInstance, QuittingUnderAHeldInstanceStillSavesThePlayTime) {
  hold_instance();
  auto started = start_within_bound(game("exec sleep 60"));
  ASSERT_TRUE(started && started->has_value());
  // A whole second of play, which the quit saves.
  std::this_thread::sleep_for(1100ms);
  auto quit = std::async(std::launch::async, [&] { process::finish_playtime_at_exit(app); });
  held.reset();
  ASSERT_EQ(quit.wait_for(HELD_INSTANCE_BOUND), std::future_status::ready)
      << "the quit never saved";
  EXPECT_GE(stored().play_time_seconds, 1u);
  EXPECT_EQ(stored().play_time_seconds, played_seconds_announced());
}

}  // namespace
