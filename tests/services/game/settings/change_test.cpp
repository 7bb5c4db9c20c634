#include "services/game/settings/change.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "fakes/file_size_limit.hpp"
#include "fakes/killed_after_change.hpp"
#include "fakes/other_volume.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/copy_meter.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/settings/store.hpp"
#include "services/game/version_remove/version_holds.hpp"

namespace {

// Where the moves of the game data tell their progress.
fakes::RecordingAppHandle move_events;

namespace fs = std::filesystem;
using fakes::read_file;
using fakes::write_file;
using models::settings::Settings;
using namespace services::game::settings;

// Records what the tray and the login item were told.
struct RecordedDesktop {
  std::vector<std::string> calls;
  DesktopSync sync() {
    return {[this](bool visible, const std::string& language) {
              calls.push_back("tray " + std::string(visible ? "on " : "off ") + language);
            },
            [this](bool enabled) { calls.push_back(enabled ? "autostart on" : "autostart off"); }};
  }
};

constexpr const char* MOVE_REFUSED =
    "Нельзя перенести данные игры: сейчас устанавливается или удаляется версия, запущена игра "
    "или идёт работа со сборкой. Дождитесь конца или закройте игру и повторите.";

class SettingsChange : public ::testing::Test {
 protected:
  fs::path default_root() const { return home.launcher_dir() / "game"; }
  fakes::IsolatedHome home;
  RecordedDesktop desktop;
};

TEST_F(SettingsChange, UnchangedGameDirectoryRunsTheLayoutStepThenSyncsTheDesktop) {
  Settings next;
  next.minimize_to_tray_on_close = true;
  next.interface_language = "de";
  next.autostart_enabled = true;
  ASSERT_TRUE(set_settings(move_events, desktop.sync(), next));
  EXPECT_EQ(load_settings_from_disk(), next);
  EXPECT_TRUE(fs::is_directory(default_root()));
  EXPECT_EQ(desktop.calls, (std::vector<std::string>{"tray on de", "autostart on"}));
}

TEST_F(SettingsChange, ChangedGameDirectoryMovesTheGameData) {
  write_file(default_root() / "versions" / "1.20.1" / "1.20.1.json", "{}");
  write_file(default_root() / "instances" / "a" / "config.json", "{}");
  write_file(default_root() / "backups" / "a" / "b.zip", "zip");
  write_file(default_root() / "mine" / "notes.txt", "notes");
  const fs::path custom = home / "custom";
  Settings next;
  next.game_directory = custom.string();
  ASSERT_TRUE(set_settings(move_events, desktop.sync(), next));
  EXPECT_EQ(read_file(custom / "versions" / "1.20.1" / "1.20.1.json"), "{}");
  EXPECT_EQ(read_file(custom / "instances" / "a" / "config.json"), "{}");
  EXPECT_EQ(read_file(custom / "backups" / "a" / "b.zip"), "zip");
  EXPECT_EQ(read_file(default_root() / "mine" / "notes.txt"), "notes");
  EXPECT_FALSE(fs::exists(default_root() / "versions"));
  EXPECT_EQ(load_settings_from_disk().game_directory, custom.string());
}

TEST_F(SettingsChange, ARootInsideAMovedFolderIsRefusedBeforeAnythingIsSaved) {
  write_file(default_root() / "versions" / "1.20.1" / "1.20.1.json", "{}");
  const fs::path nested = default_root() / "versions" / "x";
  Settings next;
  next.game_directory = nested.string();
  next.minimize_to_tray_on_close = true;
  auto r = set_settings(move_events, desktop.sync(), next);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("находится внутри папки"), std::string::npos) << r.error();
  EXPECT_EQ(read_file(default_root() / "versions" / "1.20.1" / "1.20.1.json"), "{}");
  EXPECT_FALSE(fs::exists(nested));
  EXPECT_FALSE(load_settings_from_disk().game_directory.has_value());
  EXPECT_FALSE(load_settings_from_disk().minimize_to_tray_on_close);
  EXPECT_TRUE(desktop.calls.empty());
}

TEST_F(SettingsChange, BlanksAroundTheSameRootCountAsAChangeThatMovesNothing) {
  const fs::path custom = home / "custom";
  write_file(custom / "versions" / "v" / "v.json", "v");
  Settings first;
  first.game_directory = custom.string();
  ASSERT_TRUE(save_settings_to_disk(first));
  Settings next = first;
  next.game_directory = " " + custom.string() + "/ ";
  ASSERT_TRUE(set_settings(move_events, desktop.sync(), next));
  EXPECT_EQ(read_file(custom / "versions" / "v" / "v.json"), "v");
  EXPECT_EQ(desktop.calls.size(), 2u);
}

// A finished onboarding is no setting: the reset keeps it, so the next start does not run it again.
TEST_F(SettingsChange, ResetSavesDefaultsKeepsTheOnboardingAndMovesDataBackToTheDefaultRoot) {
  const fs::path custom = home / "custom";
  Settings current;
  current.game_directory = custom.string();
  current.ram_mb = 12288;
  current.autostart_enabled = true;
  current.onboarding_completed = true;
  ASSERT_TRUE(save_settings_to_disk(current));
  Settings expected;
  expected.onboarding_completed = true;
  write_file(custom / "versions" / "v" / "v.json", "v");
  const std::string java = R"({"xmx": "8G"})";
  write_file(home.launcher_dir() / "java-settings.json", java);

  auto reset = reset_settings_to_default(move_events, desktop.sync());
  ASSERT_TRUE(reset) << reset.error();
  EXPECT_EQ(*reset, expected);
  EXPECT_EQ(load_settings_from_disk(), expected);
  EXPECT_EQ(read_file(home.launcher_dir() / "game_directory.json"),
            "{\n  \"game_directory\": null\n}");
  EXPECT_EQ(read_file(default_root() / "versions" / "v" / "v.json"), "v");
  EXPECT_EQ(read_file(home.launcher_dir() / "java-settings.json"), java);
  EXPECT_EQ(desktop.calls, (std::vector<std::string>{"tray off ru", "autostart off"}));
}

TEST_F(SettingsChange, ResetWhoseSaveFailsChangesNothing) {
  write_file(home.data_home(), "a file where the data folder should be");
  auto reset = reset_settings_to_default(move_events, desktop.sync());
  ASSERT_FALSE(reset);
  EXPECT_TRUE(desktop.calls.empty());
}

// The game root does not move from under an installation (or a removal), in this process or
// another: both the change and the reset are refused before anything is saved or moved. The
// folder of the version locks stays behind when the data moves.
TEST_F(SettingsChange, TheGameRootDoesNotMoveWhileAVersionIsHeld) {
  write_file(default_root() / "versions" / "1.20.1" / "1.20.1.json", "{}");
  const fs::path custom = home / "custom";
  Settings next;
  next.game_directory = custom.string();
  {
    auto held = services::game::version_remove::hold_for_install({"1.20.1"}, {});
    ASSERT_TRUE(held.has_value()) << held.error();
    auto refused = set_settings(move_events, desktop.sync(), next);
    EXPECT_EQ(refused ? "moved" : refused.error(), MOVE_REFUSED);
    EXPECT_FALSE(load_settings_from_disk().game_directory.has_value());
    EXPECT_FALSE(fs::exists(custom));
  }
  ASSERT_TRUE(set_settings(move_events, desktop.sync(), next));
  EXPECT_EQ(read_file(custom / "versions" / "1.20.1" / "1.20.1.json"), "{}");
  EXPECT_FALSE(fs::exists(custom / ".quarnel-locks"));

  {
    auto held = services::game::version_remove::hold_for_removal(
        {"1.20.1"}, infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE));
    ASSERT_TRUE(held.has_value()) << held.error();
    auto refused = reset_settings_to_default(move_events, desktop.sync());
    EXPECT_EQ(refused ? "moved" : refused.error(), MOVE_REFUSED);
    EXPECT_EQ(load_settings_from_disk().game_directory, custom.string());
  }
  ASSERT_TRUE(reset_settings_to_default(move_events, desktop.sync()));
  EXPECT_EQ(read_file(default_root() / "versions" / "1.20.1" / "1.20.1.json"), "{}");
}

// An instance that a job writes (or reads whole) keeps the game root where it is, as a version's
// install does: the move is refused until the hold goes.
TEST_F(SettingsChange, TheGameRootDoesNotMoveWhileAnInstanceIsHeld) {
  write_file(default_root() / "instances" / "Pack" / "config.json", "{}");
  const fs::path custom = home / "custom";
  Settings next;
  next.game_directory = custom.string();
  {
    const auto held = hold_instance("Ab3dE5fG7hJ9");
    ASSERT_TRUE(held.has_value()) << held.error();
    auto refused = set_settings(move_events, desktop.sync(), next);
    EXPECT_EQ(refused ? "moved" : refused.error(), MOVE_REFUSED);
    EXPECT_FALSE(fs::exists(custom));
  }
  ASSERT_TRUE(set_settings(move_events, desktop.sync(), next));
  EXPECT_EQ(read_file(custom / "instances" / "Pack" / "config.json"), "{}");
}

// A change of the game root as a user makes one: to another disk, to a folder of their own, to a
// folder that already holds another game root, to one that cannot hold the game, and as typed.

std::string config_json(const std::string& id, const std::string& name) {
  return R"({"id": ")" + id + R"(", "name": ")" + name +
         R"(", "game_version": "1.20.1", "loader": "vanilla", "created_at": 1})";
}

auto choose_root(const std::optional<std::string>& folder) {
  Settings next = load_settings_from_disk();
  next.game_directory = folder;
  return set_settings(move_events, {}, next);
}

class GameRootChange : public ::testing::Test {
 protected:
  fs::path default_root() const { return home.launcher_dir() / "game"; }
  // A root as an install and a play leave it.
  void fill(const fs::path& root) const {
    write_file(root / "instances" / "Vanilla" / "config.json", config_json("Ab3dE5fG7hJ9", "V"));
    write_file(root / "instances" / "Vanilla" / "saves" / "World" / "level.dat", "level");
    write_file(root / "instances" / "Modded" / "config.json", config_json("Zz9yX8wV7uT6", "M"));
    write_file(root / "versions" / "1.20.1" / "1.20.1.json", "{}");
    write_file(root / "libraries" / "org" / "lib.jar", "lib");
    write_file(root / "assets" / "indexes" / "5.json", "{}");
    write_file(root / "1.20.1.jar", "client");
    write_file(root / "launcher_profiles.json", "{}");
    write_file(root / "backups" / "Ab3dE5fG7hJ9" / "2024-01-01_00-00-00.zip", "zip");
  }
  fakes::IsolatedHome home;
};

// Across file systems the data is copied; once the copy is whole the old files go, so nothing
// comes back from the old root at a later save or start, and the disk holds the data once.
TEST_F(GameRootChange, AMoveToAnotherFileSystemLeavesNothingToMergeBack) {
  fakes::OtherVolume other(home.path());
  SKIP_WITHOUT_OTHER_VOLUME(other);
  fill(default_root());
  const auto before = fakes::tree_snapshot(default_root());
  const fs::path custom = other / "games";

  ASSERT_TRUE(choose_root(custom.string()));
  EXPECT_EQ(fakes::tree_snapshot(custom), before);
  EXPECT_EQ(fakes::tree_snapshot(default_root()), (std::map<std::string, std::string>{}));

  // The user removes an instance; a later save and a start leave it removed.
  fs::remove_all(custom / "instances" / "Modded");
  Settings later = load_settings_from_disk();
  later.ram_mb = 6144;
  ASSERT_TRUE(set_settings(move_events, {}, later));
  ASSERT_TRUE(ensure_game_data_layout());
  EXPECT_FALSE(fs::exists(custom / "instances" / "Modded"));
  EXPECT_EQ(load_settings_from_disk().game_directory, custom.string());

  // And back: the same on the way home.
  ASSERT_TRUE(choose_root(std::nullopt));
  EXPECT_FALSE(fs::exists(custom / "instances"));
  EXPECT_EQ(read_file(default_root() / "instances" / "Vanilla" / "saves" / "World" / "level.dat"),
            "level");
}

// No root is merged into the current one but the legacy folders of the data folder: what shows
// up in the default root while another is set stays there.
TEST_F(GameRootChange, TheLayoutStepMergesNoOtherRoot) {
  const fs::path custom = home / "custom";
  ASSERT_TRUE(choose_root(custom.string()));
  write_file(default_root() / "instances" / "Old" / "config.json",
             config_json("Ab3dE5fG7hJ9", "O"));
  ASSERT_TRUE(ensure_game_data_layout());
  EXPECT_FALSE(fs::exists(custom / "instances" / "Old"));
  EXPECT_TRUE(fs::exists(default_root() / "instances" / "Old" / "config.json"));
}

// The user's own files in a folder of theirs chosen as the root stay there when the root moves
// on; only what the launcher made and named goes.
TEST_F(GameRootChange, OnlyTheLaunchersOwnFilesMove) {
  const fs::path documents = home / "Documents";
  write_file(documents / "thesis.docx", "thesis");
  write_file(documents / "notes" / "todo.txt", "todo");
  write_file(documents / "photo.jar", "not a client jar");
  ASSERT_TRUE(choose_root(documents.string()));
  fill(documents);

  const fs::path games = home / "Games";
  ASSERT_TRUE(choose_root(games.string()));
  EXPECT_EQ(read_file(documents / "thesis.docx"), "thesis");
  EXPECT_EQ(read_file(documents / "notes" / "todo.txt"), "todo");
  EXPECT_EQ(read_file(documents / "photo.jar"), "not a client jar");
  for (const char* moved :
       {"1.20.1.jar", "launcher_profiles.json", "backups/Ab3dE5fG7hJ9/2024-01-01_00-00-00.zip",
        "instances/Vanilla/config.json", "libraries/org/lib.jar"}) {
    SCOPED_TRACE(moved);
    EXPECT_TRUE(fs::exists(games / moved));
    EXPECT_FALSE(fs::exists(documents / moved));
  }
  EXPECT_FALSE(fs::exists(games / "thesis.docx"));
  EXPECT_FALSE(fs::exists(games / "notes"));
}

// The launcher data folder, or a folder that holds it, is no game root: its files would be
// taken for the game's.
TEST_F(GameRootChange, TheDataFolderOrAFolderHoldingItIsRefused) {
  fill(default_root());
  const auto before = fakes::tree_snapshot(home.path());
  for (const fs::path& refused : {home.launcher_dir(), home.data_home(), home.path()}) {
    SCOPED_TRACE(refused.string());
    auto chosen = choose_root(refused.string());
    ASSERT_FALSE(chosen);
    EXPECT_NE(chosen.error().find("папка данных лаунчера"), std::string::npos) << chosen.error();
    EXPECT_FALSE(load_settings_from_disk().game_directory.has_value());
    EXPECT_EQ(fakes::tree_snapshot(home.path()), before);
  }
}

// A root that an earlier release let the user set to the data folder itself gives back only the
// game's files when the default root is chosen again: the settings and the lock stay.
TEST_F(GameRootChange, ARootSetToTheDataFolderBeforeGivesBackOnlyTheGameFiles) {
  const fs::path data = home.launcher_dir();
  write_file(data / "settings.json",
             R"({"game_directory": ")" + data.string() + R"(", "ram_mb": 8192})");
  write_file(data / "java-settings.json", R"({"xmx": "8G"})");
  fill(data);
  Settings next = load_settings_from_disk();
  ASSERT_EQ(next.ram_mb, 8192u);

  next.game_directory.reset();
  ASSERT_TRUE(set_settings(move_events, {}, next));
  EXPECT_EQ(load_settings_from_disk().ram_mb, 8192u);
  EXPECT_FALSE(load_settings_from_disk().game_directory.has_value());
  for (const char* kept :
       {"settings.json", "java-settings.json", "game_directory.json", "game-root.lock"}) {
    SCOPED_TRACE(kept);
    EXPECT_TRUE(fs::exists(data / kept));
    EXPECT_FALSE(fs::exists(default_root() / kept));
  }
  EXPECT_EQ(read_file(data / "java-settings.json"), R"({"xmx": "8G"})");
  EXPECT_TRUE(fs::exists(default_root() / "instances" / "Vanilla" / "config.json"));
  EXPECT_TRUE(fs::exists(default_root() / "1.20.1.jar"));
}

// Instances are told apart by their id: one whose folder name the target's other instance takes
// moves in under a free name.
TEST_F(GameRootChange, InstancesOfOneNameInBothRootsStayApart) {
  write_file(default_root() / "instances" / "Modded" / "config.json",
             config_json("Ab3dE5fG7hJ9", "Modded"));
  write_file(default_root() / "instances" / "Modded" / "mods" / "mine.jar", "mine");
  write_file(default_root() / "instances" / "Modded" / "saves" / "MyWorld" / "level.dat", "mine");
  const fs::path friends = home / "friend-root";
  const std::string friend_config = config_json("Qq1wE2rT3yU4", "Friend pack");
  write_file(friends / "instances" / "Modded" / "config.json", friend_config);
  write_file(friends / "instances" / "Modded" / "mods" / "theirs.jar", "theirs");

  ASSERT_TRUE(choose_root(friends.string()));
  const fs::path instances = friends / "instances";
  EXPECT_EQ(read_file(instances / "Modded" / "config.json"), friend_config);
  EXPECT_FALSE(fs::exists(instances / "Modded" / "mods" / "mine.jar"));
  EXPECT_FALSE(fs::exists(instances / "Modded" / "saves"));
  EXPECT_EQ(read_file(instances / "Modded-1" / "config.json"),
            config_json("Ab3dE5fG7hJ9", "Modded"));
  EXPECT_EQ(read_file(instances / "Modded-1" / "mods" / "mine.jar"), "mine");
  EXPECT_EQ(read_file(instances / "Modded-1" / "saves" / "MyWorld" / "level.dat"), "mine");
  EXPECT_EQ(*instance_dir("Ab3dE5fG7hJ9"), instances / "Modded-1");
  EXPECT_EQ(*instance_dir("Qq1wE2rT3yU4"), instances / "Modded");
}

// What a move leaves in the old folder, as the new one had it already, is the save's answer and
// an event for the page: the old folder, the entries, how many.
TEST_F(GameRootChange, WhatStaysInTheOldFolderIsSaid) {
  fill(default_root());
  const fs::path custom = home / "custom";
  write_file(custom / "versions" / "1.20.1" / "1.20.1.json", "theirs");
  write_file(custom / "launcher_profiles.json", "theirs");
  const auto before = move_events.events_named("game-folder-left-behind").size();
  auto chosen = choose_root(custom.string());
  ASSERT_TRUE(chosen) << chosen.error();
  ASSERT_TRUE(*chosen);
  EXPECT_EQ((*chosen)->old_root, default_root().string());
  EXPECT_EQ((*chosen)->entries,
            (std::vector<std::string>{"versions/1.20.1/1.20.1.json", "launcher_profiles.json"}));
  EXPECT_EQ((*chosen)->count, 2u);
  const auto said = move_events.events_named("game-folder-left-behind");
  ASSERT_EQ(said.size(), before + 1);
  EXPECT_EQ(said.back().payload, models::events::to_json(**chosen));
  // Nothing stays on the way back: no event, no record.
  fs::remove_all(default_root());
  auto back = choose_root(std::nullopt);
  ASSERT_TRUE(back) << back.error();
  EXPECT_FALSE(*back);
}

// A move onto another disk is a job of the page's: its figures name the job and the new folder,
// and a cancel of the job by its id puts every entry back and keeps the settings as they were.
TEST_F(GameRootChange, AMoveTellsItsJobsFiguresAndItsCancelPutsItBack) {
  fakes::OtherVolume other(home.path());
  SKIP_WITHOUT_OTHER_VOLUME(other);
  fill(default_root());
  const auto before = fakes::tree_snapshot(default_root());
  const fs::path custom = other / "games";
  fakes::RecordingAppHandle events;
  events.before_emit = [](std::string_view event) {
    if (event == "copy-progress") services::game::runtime::cancel_running_jobs_of("move-1");
  };
  Settings next = load_settings_from_disk();
  next.game_directory = custom.string();
  std::expected<std::optional<LeftBehind>, std::string> moved;
  {
    services::game::runtime::DownloadJob job("move-1");
    const services::game::runtime::WorkingFor working(job.ref());
    moved = set_settings(events, {}, next);
  }
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(), infra::COPY_CANCELLED);
  EXPECT_EQ(load_settings_from_disk().game_directory, std::nullopt);
  EXPECT_EQ(fakes::tree_snapshot(default_root()), before);
  EXPECT_TRUE(!fs::exists(custom) || fakes::tree_snapshot(custom).empty());
  const auto figures = events.events_named("copy-progress");
  ASSERT_FALSE(figures.empty());
  const auto first = nlohmann::json::parse(figures.front().payload);
  EXPECT_EQ(first["job"], "game-folder-move");
  EXPECT_EQ(first["subject"], custom.string());
  EXPECT_EQ(first["job_id"], "move-1");
  EXPECT_GT(first["files_total"].get<int>(), 0);
}

// A root that cannot hold the game folders is refused before anything is saved or moved.
TEST_F(GameRootChange, ARootThatCannotHoldTheGameIsRefusedBeforeAnythingChanges) {
  fill(default_root());
  write_file(home / "a-file", "file");
  write_file(home / "broken" / "instances", "a file where the instances go");
  write_file(home / "half" / "versions", "a file where the versions go");
  const auto before = fakes::tree_snapshot(home.path());
  for (const fs::path& target :
       {home / "a-file", home / "a-file" / "below", home / "broken", home / "half"}) {
    SCOPED_TRACE(target.string());
    auto chosen = choose_root(target.string());
    ASSERT_FALSE(chosen);
    EXPECT_FALSE(load_settings_from_disk().game_directory.has_value());
    EXPECT_EQ(fakes::tree_snapshot(home.path()), before);
    EXPECT_EQ(*instance_dir("Ab3dE5fG7hJ9"), default_root() / "instances" / "Vanilla");
  }
}

// A move that fails part way (the other disk fills up) is put back whole, and the settings keep
// the old root.
TEST_F(GameRootChange, AMoveThatFailsPartWayIsPutBack) {
  fakes::OtherVolume other(home.path());
  SKIP_WITHOUT_OTHER_VOLUME(other);
  fill(default_root());
  // Larger than the disk lets a file grow; it lies in the instances, after the libraries moved.
  write_file(default_root() / "instances" / "Vanilla" / "big.bin", std::string(1 << 20, 'b'));
  const auto before = fakes::tree_snapshot(default_root());
  const fs::path custom = other / "games";
  decltype(choose_root(std::nullopt)) chosen;
  {
    fakes::FileSizeLimit full(256 << 10);
    chosen = choose_root(custom.string());
  }
  ASSERT_FALSE(chosen);
  EXPECT_NE(chosen.error().find("big.bin"), std::string::npos) << chosen.error();
  EXPECT_FALSE(load_settings_from_disk().game_directory.has_value());
  EXPECT_EQ(fakes::tree_snapshot(default_root()), before);
  EXPECT_FALSE(fs::exists(custom));
}

// "~" is the home, and a relative root is taken under the home, wherever the program started;
// a relative root stored before stays as it was while it is kept.
TEST_F(GameRootChange, ATypedRootIsSavedUnderTheHome) {
  const fs::path started = home / "started-here";
  fs::create_directories(started);
  fakes::WorkingFolder cwd(started);
  fill(default_root());
  const fs::path user_home = home / "home";

  ASSERT_TRUE(choose_root("~/MinecraftData"));
  EXPECT_EQ(load_settings_from_disk().game_directory, (user_home / "MinecraftData").string());
  EXPECT_TRUE(fs::exists(user_home / "MinecraftData" / "instances" / "Vanilla" / "config.json"));
  ASSERT_TRUE(choose_root(" games/mc "));
  EXPECT_EQ(load_settings_from_disk().game_directory, (user_home / "games" / "mc").string());
  EXPECT_TRUE(fs::exists(user_home / "games" / "mc" / "1.20.1.jar"));
  EXPECT_EQ(fakes::entry_names(started), std::vector<std::string>{});

  write_file(home.launcher_dir() / "settings.json", R"({"game_directory": "rel", "ram_mb": 5000})");
  fill(started / "rel");
  Settings kept = load_settings_from_disk();
  kept.ram_mb = 6000;
  ASSERT_TRUE(set_settings(move_events, {}, kept));
  EXPECT_EQ(load_settings_from_disk().game_directory, "rel");
  EXPECT_TRUE(fs::exists(started / "rel" / "instances" / "Vanilla" / "config.json"));
}

// A move killed at any point (a crash, a power cut, a window ended while it seemed to hang) is
// put back or finished at the next start: the game data is whole in the root that the settings
// name, and the other root keeps none of it.
TEST_F(GameRootChange, AMoveKilledAtAnyPointIsWholeInOneRootAtTheNextStart) {
  fakes::OtherVolume other(home.path());
  const fs::path reference = home / "reference";
  fill(reference);
  const auto whole = fakes::tree_snapshot(reference);
  auto kill_at_every_step = [&](const fs::path& target) {
    int step = 1;
    for (bool moved = false; !moved; ++step) {
      ASSERT_LT(step, 2000) << "the move never ran to its end";
      SCOPED_TRACE("killed after file change " + std::to_string(step));
      fs::remove_all(home.launcher_dir());
      fs::remove_all(target);
      fill(default_root());
      const auto end = fakes::run_killed_after_change(step, [&] {
        if (!choose_root(target.string())) ::_exit(3);
      });

      ASSERT_TRUE(recover_interrupted_game_root_move());
      const fs::path root = *game_root_dir();
      moved = end == fakes::TracedEnd::finished;
      // Killed once the settings named the new root, the move is finished; before, put back.
      ASSERT_TRUE(root == target || (!moved && root == default_root())) << root;
      EXPECT_EQ(fakes::tree_snapshot(root), whole);
      for (const auto& [path, contents] :
           fakes::tree_snapshot(root == target ? default_root() : target))
        EXPECT_EQ(contents, "/") << path << " left behind";
      EXPECT_FALSE(fs::exists(home.launcher_dir() / "game-root-move.journal"));
    }
    EXPECT_GT(step, 10);
  };
  {
    SCOPED_TRACE("on one disk");
    kill_at_every_step(home / "games");
  }
  SKIP_WITHOUT_OTHER_VOLUME(other);
  SCOPED_TRACE("to another disk");
  kill_at_every_step(other / "games");
}

}  // namespace
