// The launcher's exit under another job's hold of an instance that games owe records to: the exit
// waits only a moment, keeps what it could not write in the data folder, and the next start
// writes it once the hold is let go, announced as any owed record is.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <nlohmann/json.hpp>

#include "app/instance_lock.hpp"
#include "fakes/recording_app_handle.hpp"
#include "services/game/launcher/process/owed_records_writer.hpp"
#include "services/game/launcher/process/playtime_events.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/instance_fixture.hpp"
#include "services/game/profiles/owed_records_file.hpp"

namespace {

namespace fs = std::filesystem;
namespace process = services::game::launcher::process;
namespace profiles = services::game::profiles;
using nlohmann::json;
using namespace std::chrono_literals;

constexpr auto BOUND = 60s;

TEST(OwedAtExit, AnExitUnderAnotherJobsHoldEndsAndTheNextStartWritesWhatItOwed) {
  profiles_test::Instances instances;
  const fs::path folder = instances.add("inst", profiles_test::config_json("inst"));
  const fs::path kept = instances.home.launcher_dir() / "owed_records.json";
  // The writer that the next start runs announces through the handle after the test.
  auto& app = *new fakes::RecordingAppHandle();
  auto held = app::instance_lock::hold(instances.home.launcher_dir() / "game", "inst",
                                       app::instance_lock::Use::write,
                                       infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE));
  ASSERT_TRUE(held) << held.error();

  // Two exits under the hold, as a run and the one after it would end: what each owes adds up.
  for (const std::uint64_t at : {1000u, 900u}) {
    auto& owed = profiles::owed_records();
    owed.owe_play_time("inst", 20);
    owed.owe_last_played("inst", at);
    auto exit =
        std::async(std::launch::async, [&] { process::finish_playtime_at_exit(app, 50ms); });
    if (exit.wait_for(BOUND) != std::future_status::ready) {
      held = infra::UniqueFd();  // let the waiting exit end before the test does
      FAIL() << "the exit waited for the instance's hold";
    }
    EXPECT_TRUE(owed.empty());
  }
  const auto stored = [&] { return *profiles::read_instance_config(folder / "config.json"); };
  EXPECT_EQ(stored().play_time_seconds, 0u);
  ASSERT_TRUE(fs::exists(kept));
  EXPECT_EQ(json::parse(fakes::read_file(kept))["records"],
            json::parse(R"([{"profile_id": "inst", "play_time_seconds": 40,
                             "last_played_at": 1000}])"));
  EXPECT_TRUE(app.events().empty());

  // The next start while the hold lasts keeps it all; once the hold goes it is written.
  process::write_owed_records_later(app);
  EXPECT_TRUE(fs::exists(kept));
  held = infra::UniqueFd();
  ASSERT_TRUE(app.wait_until(
      [&](const auto& events) { return events.size() == 2 && !fs::exists(kept); }, BOUND))
      << app.events().size() << " events";
  EXPECT_EQ(stored().play_time_seconds, 40u);
  EXPECT_EQ(stored().last_played_at, 1000u);
  EXPECT_EQ(json::parse(app.events_named("playtime-updated").at(0).payload)["delta_seconds"], 40);
  EXPECT_EQ(json::parse(app.events_named("last-played-updated").at(0).payload)["last_played_at"],
            1000);
}

// A kept record whose instance cannot be held for an error (the game folder's disk not mounted
// at this start) stays in the file, with the others, until a later start can write it.
TEST(OwedAtExit, ARecordWhoseHoldFailsStaysKeptUntilItCanBeWritten) {
  profiles_test::Instances instances;
  instances.add("inst", profiles_test::config_json("inst"));
  const fs::path kept = instances.home.launcher_dir() / "owed_records.json";
  ASSERT_TRUE(profiles::keep_owed_records(
      {{.profile_id = "inst", .play_time_seconds = 30, .last_played_at = std::nullopt}}));
  // The instances' locks cannot be made: a file where their folder goes.
  const fs::path locks = instances.home.launcher_dir() / "game" / ".quarnel-locks";
  fs::remove_all(locks);
  fakes::write_file(locks, "not a folder");

  auto first = profiles::write_kept_owed_records();
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(first->written.empty());
  // Kept for a later start, not tried again and again in this one.
  EXPECT_FALSE(first->rest);
  ASSERT_TRUE(fs::exists(kept));
  EXPECT_EQ(json::parse(fakes::read_file(kept))["records"][0]["play_time_seconds"], 30);

  fs::remove(locks);
  auto later = profiles::write_kept_owed_records();
  ASSERT_TRUE(later) << later.error();
  ASSERT_EQ(later->written.size(), 1u);
  EXPECT_EQ(later->written[0].play->delta_seconds, 30u);
  EXPECT_FALSE(fs::exists(kept));
}

}  // namespace
