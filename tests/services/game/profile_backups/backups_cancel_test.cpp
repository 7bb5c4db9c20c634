#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/profile_backups/create_backup.hpp"
#include "services/game/profile_backups/restore_backup.hpp"
#include "services/game/profiles/catalogue.hpp"
#include "services/game/profiles/instance_fixture.hpp"
#include "services/game/profiles/lifecycle.hpp"
#include "services/game/runtime/cancel.hpp"

namespace {

namespace fs = std::filesystem;
namespace backups = services::game::profile_backups;
namespace runtime = services::game::runtime;

// Records every event and presses the cancel of `job` at the first event `when` holds for, as
// the page's button beside the job does while it runs.
struct CancelAt : fakes::RecordingAppHandle {
  std::string job;
  std::function<bool(std::string_view, const nlohmann::json&)> when;
  bool pressed = false;
  void emit(std::string_view event, std::string payload) override {
    if (!pressed && when(event, nlohmann::json::parse(payload))) {
      pressed = true;
      runtime::cancel_running_jobs_of(job);
    }
    fakes::RecordingAppHandle::emit(event, std::move(payload));
  }
};

class BackupCancel : public ::testing::Test {
 protected:
  BackupCancel() : folder(instances.add("inst", profiles_test::config_json("inst", "Survival"))) {
    // Large enough that the cancel comes in the middle of one file, between two of its reads;
    // noise, as a world's region is, so that its restore keeps within the unpack's ratio bound.
    std::mt19937 random(5);
    std::string noise(40u << 20, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    fakes::write_file(folder / "saves/w/region.mca", noise);
    fakes::write_file(folder / "saves/w/level.dat", "level");
  }

  std::vector<nlohmann::json> payloads(const fakes::RecordingAppHandle& sink,
                                       std::string_view name) {
    std::vector<nlohmann::json> out;
    for (const auto& e : sink.events_named(name)) out.push_back(nlohmann::json::parse(e.payload));
    return out;
  }

  profiles_test::Instances instances;
  fs::path folder;
  fs::path backups_dir = instances.home.launcher_dir() / "game/backups/inst";
};

// A backup's figures name its job and move within a large file; its job's cancel ends it there,
// and no archive, whole or partial, is left. A cancel of another job does not reach it.
TEST_F(BackupCancel, ACancelEndsTheBackupWithinAFileAndLeavesNoArchive) {
  CancelAt sink;
  sink.job = "backup-1";
  sink.when = [](std::string_view event, const nlohmann::json& p) {
    return event == "profile-backup-progress" && p["current_file"] == "saves/w/region.mca" &&
           p["bytes_written"].get<std::uint64_t>() > (16u << 20);
  };
  std::expected<backups::ProfileBackupInfo, std::string> made;
  {
    runtime::DownloadJob job("backup-1");
    runtime::WorkingFor working(job.ref());
    made = backups::create_profile_backup(sink, "inst");
  }
  ASSERT_TRUE(sink.pressed) << "no figure came within the large file";
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), backups::BACKUP_CANCELLED);
  EXPECT_TRUE(fakes::entry_names(backups_dir).empty());
  EXPECT_TRUE(sink.events_named("profile-backup-finished").empty());
  for (const auto& p : payloads(sink, "profile-backup-progress"))
    EXPECT_EQ(p["job_id"], "backup-1");

  CancelAt other;
  other.job = "another-job";
  other.when = sink.when;
  runtime::DownloadJob job("backup-2");
  runtime::WorkingFor working(job.ref());
  auto whole = backups::create_profile_backup(other, "inst");
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(fakes::entry_names(backups_dir), std::vector<std::string>{whole->id + ".zip"});
}

// A restore tells bytes and files done of what the archive holds; its job's cancel ends it in
// the middle of a file and takes the new instance away again, folder and all.
TEST_F(BackupCancel, ARestoreCountsItsFilesAndItsCancelLeavesNoInstance) {
  fakes::RecordingAppHandle quiet;
  auto made = backups::create_profile_backup(quiet, "inst");
  ASSERT_TRUE(made) << made.error();
  const fs::path instances_root = folder.parent_path();
  const auto before = fakes::entry_names(instances_root);

  fakes::RecordingAppHandle watched;
  auto restored = backups::restore_profile_backup_as_new(watched, "inst", made->id);
  ASSERT_TRUE(restored) << restored.error();
  const auto figures = payloads(watched, "profile-restore-progress");
  ASSERT_FALSE(figures.empty());
  // config.json is the new instance's own, and not counted.
  EXPECT_EQ(figures.back()["files_total"], 2);
  EXPECT_EQ(figures.back()["files_done"], 2);
  EXPECT_EQ(figures.back()["bytes_total"], (40u << 20) + 5);
  EXPECT_EQ(figures.back()["bytes_done"], (40u << 20) + 5);
  EXPECT_EQ(figures.back()["backup_id"], made->id);
  ASSERT_TRUE(services::game::profiles::delete_profile(restored->id));

  CancelAt sink;
  sink.job = "restore-1";
  sink.when = [](std::string_view event, const nlohmann::json& p) {
    return event == "profile-restore-progress" && p["bytes_done"].get<std::uint64_t>() > 0;
  };
  std::expected<models::profile::InstanceProfileSummary, std::string> cancelled;
  {
    runtime::DownloadJob job("restore-1");
    runtime::WorkingFor working(job.ref());
    cancelled = backups::restore_profile_backup_as_new(sink, "inst", made->id);
  }
  ASSERT_TRUE(sink.pressed);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), backups::RESTORE_CANCELLED);
  EXPECT_EQ(payloads(sink, "profile-restore-progress").back()["job_id"], "restore-1");
  EXPECT_EQ(fakes::entry_names(instances_root), before);
  EXPECT_EQ(services::game::profiles::load_all_instance_profiles()->size(), 1u);
}

}  // namespace
