// Backups and restores with the game root on a disk of FAT's rules (a USB stick's FAT32 or
// exFAT: no hard links, no rename flags, letter case ignored): on such a disk standing in through
// the seam, and on real ones where they can be mounted.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "fakes/fat_mount.hpp"
#include "fakes/fat_rules_disk.hpp"
#include "fakes/killed_after_change.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/zip_names.hpp"
#include "services/game/install/zip_builder.hpp"
#include "services/game/profile_backups/create_backup.hpp"
#include "services/game/profile_backups/manage_backups.hpp"
#include "services/game/profile_backups/restore_backup.hpp"
#include "services/game/profiles/instance_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace backups = services::game::profile_backups;
using fakes::FatRulesDisk;

class BackupsOnFatDisks : public testing::Test {
 protected:
  // The instance "inst" under `game_root`, which the settings name.
  void instance_in(const fs::path& game_root) {
    root = game_root;
    fakes::write_file(home.launcher_dir() / "settings.json",
                      nlohmann::json{{"game_directory", game_root.string()}}.dump());
    fakes::write_file(folder() / "config.json", profiles_test::config_json("inst", "Survival"));
    fakes::write_file(folder() / "mods/a.jar", "A");
    fakes::write_file(folder() / "config/Options.txt", "options");
  }
  fs::path folder() const { return root / "instances/inst"; }
  fs::path backups_dir() const { return root / "backups/inst"; }

  // A backup made and restored as a new instance, with every file back and nothing temporary
  // left beside the archive.
  void backup_and_restore(bool restore = true) {
    auto made = backups::create_profile_backup(events, "inst");
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(made->profile_name, "Survival");
    EXPECT_EQ(fakes::entry_names(backups_dir()),
              std::vector<std::string>{fs::path(made->path).filename().string()});
    auto listed = backups::list_profile_backups("inst");
    ASSERT_TRUE(listed && listed->size() == 1u);
    if (!restore) return;
    auto restored = backups::restore_profile_backup_as_new(events, "inst", made->id);
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_EQ(restored->name, "Survival (бэкап)");
    const fs::path copy = restored->directory;
    EXPECT_EQ(fakes::read_file(copy / "mods/a.jar"), "A");
    EXPECT_EQ(fakes::read_file(copy / "config/Options.txt"), "options");
  }

  fakes::IsolatedHome home;
  fakes::RecordingAppHandle events;
  fs::path root;
};

TEST_F(BackupsOnFatDisks, ABackupIsMadeWithoutHardLinksAndRestores) {
  instance_in(home.path() / "stick");
  FatRulesDisk disk(FatRulesDisk::Case::insensitive);
  backup_and_restore();
}

TEST_F(BackupsOnFatDisks, AnArchiveThatTakesTheNameMeanwhileIsNeverReplaced) {
  instance_in(home.path() / "stick");
  FatRulesDisk disk(FatRulesDisk::Case::insensitive);
  // Another backup finishes under the chosen name while this one is being placed.
  std::string taken;
  disk.on_link = [&](const std::string& to) {
    if (!taken.empty()) return;
    taken = to;
    fakes::write_file(to, "the other backup");
  };
  auto made = backups::create_profile_backup(events, "inst");
  ASSERT_TRUE(made) << made.error();
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(fakes::read_file(taken), "the other backup");
  EXPECT_NE(made->path, taken);
  EXPECT_EQ(fakes::entry_names(backups_dir()).size(), 2u) << "nothing temporary stays";
}

TEST_F(BackupsOnFatDisks, ABackupKilledAtAnyStepLeavesNoArchiveUnderItsNameThatIsNotWhole) {
  instance_in(home.path() / "stick");
  FatRulesDisk disk(FatRulesDisk::Case::insensitive);
  int step = 1;
  for (;; ++step) {
    SCOPED_TRACE("killed after change " + std::to_string(step));
    fs::remove_all(backups_dir());
    const auto end = fakes::run_killed_after_change(
        step, [&] { (void)backups::create_profile_backup(events, "inst"); });
    std::size_t archives = 0;
    std::error_code ec;
    for (const auto& name : fs::is_directory(backups_dir(), ec) ? fakes::entry_names(backups_dir())
                                                                : std::vector<std::string>{}) {
      if (!name.ends_with(".zip")) continue;
      ++archives;
      std::vector<std::string> entries;
      for (const auto& stored : fakes::stored_names(fakes::read_file(backups_dir() / name)))
        entries.push_back(stored.name);
      EXPECT_NE(std::ranges::find(entries, "mods/a.jar"), entries.end())
          << name << " stands under its name before it is whole";
    }
    if (end == fakes::TracedEnd::finished) {
      EXPECT_EQ(archives, 1u);
      break;
    }
  }
  RecordProperty("points_killed_at", step - 1);
  EXPECT_GT(step, 3);  // the archive's writes and its placing were each a point to die at
}

TEST_F(BackupsOnFatDisks, TwoSpellingsOfOneNameRestoreNowhereOnADiskThatTakesThemForOne) {
  instance_in(home.path() / "stick");
  // A backup made where letter case counts, restored onto a disk where it does not.
  fakes::write_file(
      backups_dir() / "made-elsewhere.zip",
      install_test::make_zip({{"config.json", fakes::read_file(folder() / "config.json")},
                              {"config/Case.txt", "upper"},
                              {"config/case.txt", "lower"}}));
  FatRulesDisk disk(FatRulesDisk::Case::insensitive);
  auto restored = backups::restore_profile_backup_as_new(events, "inst", "made-elsewhere");
  ASSERT_FALSE(restored) << "one file silently replaced the other";
  EXPECT_TRUE(restored.error().ends_with(
      "/config/case.txt: на этом диске это тот же файл, что и config/Case.txt"))
      << restored.error();
  EXPECT_EQ(fakes::entry_names(root / "instances"), std::vector<std::string>{"inst"})
      << "the restore leaves no instance";
}

TEST_F(BackupsOnFatDisks, OnRealFat32AndExfat) {
  for (auto kind : {fakes::FatMount::Kind::exfat, fakes::FatMount::Kind::fat32}) {
    const char* label = kind == fakes::FatMount::Kind::exfat ? "exFAT" : "FAT32";
    SCOPED_TRACE(label);
    fakes::FatMount disk(kind);
    if (!disk.mounted())
      GTEST_SKIP() << "cannot mount " << label << " here (" << disk.why()
                   << "); the cases on a disk of FAT's rules carry the proof";
    instance_in(disk.path() / "game");
    // fusefat takes no name beyond ASCII, so the new instance "Survival (бэкап)" cannot be made
    // there: that driver's limit, not FAT32's.
    backup_and_restore(kind == fakes::FatMount::Kind::exfat);
    // Two backups in one second take two names.
    auto first = backups::create_profile_backup(events, "inst");
    auto second = backups::create_profile_backup(events, "inst");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->path, second->path);
    EXPECT_EQ(fakes::entry_names(backups_dir()).size(), 3u);
  }
}

}  // namespace
