#include "services/game/profiles/playtime.hpp"

#include <gtest/gtest.h>

#include "app/instance_lock.hpp"
#include "instance_fixture.hpp"
#include "services/game/profiles/config_file.hpp"

namespace {

namespace fs = std::filesystem;
namespace profiles = services::game::profiles;
using namespace std::chrono_literals;
using profiles_test::config_json;

class Playtime : public ::testing::Test, protected profiles_test::Instances {
 protected:
  Playtime() { folder = add("inst", config_json("inst")); }
  std::uint64_t stored() {
    return profiles::read_instance_config(folder / "config.json")->play_time_seconds;
  }
  std::chrono::steady_clock::time_point now{};
  profiles::OwedRecords owed;
  profiles::PlaytimeTracker tracker{[this] { return now; }, owed};
  fs::path folder;
};

TEST_F(Playtime, FlushesAddTheSecondsSinceTheLastStep) {
  tracker.start("inst");
  now += 900ms;
  EXPECT_FALSE(tracker.flush());
  EXPECT_EQ(stored(), 0u);
  now += 29100ms;  // 30 s
  auto first = tracker.flush();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->delta_seconds, 30u);
  EXPECT_EQ(first->total_seconds, 30u);
  now += 31s;  // 61 s
  auto second = tracker.finish();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->delta_seconds, 31u);
  EXPECT_EQ(second->total_seconds, 61u);
  EXPECT_EQ(stored(), 61u);
  EXPECT_FALSE(tracker.finish());  // empty slot
}

TEST_F(Playtime, FailedFlushKeepsSecondsForTheNextStep) {
  tracker.start("inst");
  fs::rename(folder, home / "away");  // outside the instances root: not found
  now += 10s;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(tracker.flush());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[Playtime] flush failed: config.json не найден для профиля inst\n");
  fs::rename(home / "away", folder);
  now += 5s;
  auto step = tracker.flush();
  ASSERT_TRUE(step);
  EXPECT_EQ(step->delta_seconds, 15u);
}

// Another writer of the instance (a copy of it, say) holds it: no step waits for it. A flush keeps
// its seconds for the next step, the last step owes them, and once the hold is let go they are
// written whole, with the start time owed meanwhile (the later of two).
TEST_F(Playtime, StepsBehindAnotherWritersHoldWaitForNobodyAndLoseNothing) {
  auto other =
      app::instance_lock::hold(home.launcher_dir() / "game", "inst", app::instance_lock::Use::write,
                               infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE));
  ASSERT_TRUE(other) << other.error();
  tracker.start("inst");
  now += 30s;
  EXPECT_FALSE(tracker.flush());
  now += 12s;
  EXPECT_FALSE(tracker.finish());
  owed.owe_last_played("inst", 1000);
  owed.owe_last_played("inst", 900);
  EXPECT_TRUE(owed.write().empty());
  EXPECT_EQ(stored(), 0u);
  EXPECT_FALSE(owed.empty());
  EXPECT_TRUE(owed.waiting()) << "a hold another writer has is tried again";

  other = infra::UniqueFd();
  const auto written = owed.write();
  ASSERT_EQ(written.size(), 1u);
  ASSERT_TRUE(written[0].play);
  EXPECT_EQ(written[0].play->delta_seconds, 42u);
  EXPECT_EQ(written[0].play->total_seconds, 42u);
  EXPECT_EQ(written[0].last_played_at, 1000u);
  EXPECT_EQ(stored(), 42u);
  EXPECT_EQ(profiles::read_instance_config(folder / "config.json")->last_played_at, 1000u);
  EXPECT_TRUE(owed.empty());
}

// An instance whose hold fails for an error (its locks cannot be made, as on a disk not there):
// its seconds stay owed, but nothing tries them again until a new debt of it comes.
TEST_F(Playtime, ARecordWhoseHoldFailsStaysOwedWithoutBeingTriedAgainAndAgain) {
  owed.owe_play_time("inst", 30);
  const fs::path locks = home.launcher_dir() / "game" / ".quarnel-locks";
  fs::remove_all(locks);
  fakes::write_file(locks, "not a folder");
  EXPECT_TRUE(owed.write().empty());
  EXPECT_FALSE(owed.empty());
  EXPECT_FALSE(owed.waiting());
  owed.owe_play_time("inst", 5);
  EXPECT_TRUE(owed.waiting());
  fs::remove(locks);
  const auto written = owed.write();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].play->delta_seconds, 35u);
  EXPECT_TRUE(owed.empty());
}

// A start owed for a while is written after a later start was stored directly: the later one
// stays, and nothing is announced for the older.
TEST_F(Playtime, AnOwedStartNeverReplacesALaterOne) {
  struct Case {
    std::uint64_t stored, owed, after;
    std::optional<std::uint64_t> announced;
  } cases[] = {
      {2000, 1000, 2000, std::nullopt}, {2000, 2000, 2000, std::nullopt}, {2000, 3000, 3000, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owed);
    auto config = *profiles::read_instance_config(folder / "config.json");
    config.last_played_at = c.stored;
    ASSERT_TRUE(profiles::write_instance_config(folder / "config.json", config));
    owed.owe_last_played("inst", c.owed);
    const auto written = owed.write();
    EXPECT_EQ(written.empty() ? std::nullopt : written[0].last_played_at, c.announced);
    EXPECT_EQ(profiles::read_instance_config(folder / "config.json")->last_played_at, c.after);
    EXPECT_TRUE(owed.empty());
  }
}

// A reader of the whole instance (a backup of it, in this process) holds it shared: the game's
// steps are owed behind it as behind a writer, never written under it, and written once it ends.
TEST_F(Playtime, StepsBehindABackupsHoldAreOwedUntilItEnds) {
  auto backup =
      app::instance_lock::hold(home.launcher_dir() / "game", "inst", app::instance_lock::Use::read,
                               infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE));
  ASSERT_TRUE(backup) << backup.error();
  tracker.start("inst");
  now += 30s;
  EXPECT_FALSE(tracker.finish());
  owed.owe_last_played("inst", 1000);
  EXPECT_TRUE(owed.write().empty());
  EXPECT_EQ(stored(), 0u) << "a writer's turn was taken under the backup's hold";

  backup = infra::UniqueFd();
  const auto written = owed.write();
  ASSERT_EQ(written.size(), 1u);
  ASSERT_TRUE(written[0].play);
  EXPECT_EQ(written[0].play->delta_seconds, 30u);
  EXPECT_EQ(profiles::read_instance_config(folder / "config.json")->last_played_at, 1000u);
}

TEST_F(Playtime, RestartDropsUnsavedSeconds) {
  tracker.start("inst");
  now += 20s;
  tracker.start("inst");
  now += 3s;
  EXPECT_EQ(tracker.finish()->delta_seconds, 3u);
}

TEST_F(Playtime, LastPlayedAndTotal) {
  auto at = profiles::record_profile_last_played("inst");
  ASSERT_TRUE(at);
  EXPECT_GT(*at, 0u);
  EXPECT_EQ(profiles::read_instance_config(folder / "config.json")->last_played_at, *at);
  EXPECT_EQ(profiles::get_profile_play_time_seconds("inst"), 0u);
  EXPECT_EQ(profiles::get_profile_play_time_seconds("nobody"), 0u);
  EXPECT_EQ(profiles::get_profile_play_time_seconds(".."), 0u);

  fs::remove(folder / "config.json.bak");
  fakes::write_file(folder / "config.json", "{corrupt");
  EXPECT_EQ(profiles::record_profile_last_played("inst"), 0u);
  EXPECT_EQ(fakes::read_file(folder / "config.json"), "{corrupt");
}

}  // namespace
