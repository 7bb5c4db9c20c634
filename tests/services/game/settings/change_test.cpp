#include "services/game/settings/change.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "fakes/temp_dir.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/settings/store.hpp"
#include "services/game/version_remove/version_holds.hpp"

namespace {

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
  ASSERT_TRUE(set_settings(desktop.sync(), next));
  EXPECT_EQ(load_settings_from_disk(), next);
  EXPECT_TRUE(fs::is_directory(default_root()));
  EXPECT_EQ(desktop.calls, (std::vector<std::string>{"tray on de", "autostart on"}));
}

TEST_F(SettingsChange, ChangedGameDirectoryMovesTheGameData) {
  write_file(default_root() / "versions" / "1.20.1" / "1.20.1.json", "{}");
  write_file(default_root() / "instances" / "a" / "config.json", "{}");
  write_file(default_root() / "backups" / "b.zip", "zip");
  const fs::path custom = home / "custom";
  Settings next;
  next.game_directory = custom.string();
  ASSERT_TRUE(set_settings(desktop.sync(), next));
  EXPECT_EQ(read_file(custom / "versions" / "1.20.1" / "1.20.1.json"), "{}");
  EXPECT_EQ(read_file(custom / "instances" / "a" / "config.json"), "{}");
  EXPECT_EQ(read_file(default_root() / "backups" / "b.zip"), "zip");
  EXPECT_EQ(load_settings_from_disk().game_directory, custom.string());
}

TEST_F(SettingsChange, ARootInsideAMovedFolderIsRefusedBeforeAnythingIsSaved) {
  write_file(default_root() / "versions" / "1.20.1" / "1.20.1.json", "{}");
  const fs::path nested = default_root() / "versions" / "x";
  Settings next;
  next.game_directory = nested.string();
  next.minimize_to_tray_on_close = true;
  auto r = set_settings(desktop.sync(), next);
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
  ASSERT_TRUE(set_settings(desktop.sync(), next));
  EXPECT_EQ(read_file(custom / "versions" / "v" / "v.json"), "v");
  EXPECT_EQ(desktop.calls.size(), 2u);
}

TEST_F(SettingsChange, ResetSavesDefaultsAndMovesDataBackToTheDefaultRoot) {
  const fs::path custom = home / "custom";
  Settings current;
  current.game_directory = custom.string();
  current.ram_mb = 12288;
  current.autostart_enabled = true;
  ASSERT_TRUE(save_settings_to_disk(current));
  write_file(custom / "versions" / "v" / "v.json", "v");
  const std::string java = R"({"xmx": "8G"})";
  write_file(home.launcher_dir() / "java-settings.json", java);

  auto reset = reset_settings_to_default(desktop.sync());
  ASSERT_TRUE(reset) << reset.error();
  EXPECT_EQ(*reset, Settings{});
  EXPECT_EQ(load_settings_from_disk(), Settings{});
  EXPECT_EQ(read_file(home.launcher_dir() / "game_directory.json"),
            "{\n  \"game_directory\": null\n}");
  EXPECT_EQ(read_file(default_root() / "versions" / "v" / "v.json"), "v");
  EXPECT_EQ(read_file(home.launcher_dir() / "java-settings.json"), java);
  EXPECT_EQ(desktop.calls, (std::vector<std::string>{"tray off ru", "autostart off"}));
}

TEST_F(SettingsChange, ResetWhoseSaveFailsChangesNothing) {
  write_file(home.data_home(), "a file where the data folder should be");
  auto reset = reset_settings_to_default(desktop.sync());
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
    auto refused = set_settings(desktop.sync(), next);
    EXPECT_EQ(refused ? "moved" : refused.error(), MOVE_REFUSED);
    EXPECT_FALSE(load_settings_from_disk().game_directory.has_value());
    EXPECT_FALSE(fs::exists(custom));
  }
  ASSERT_TRUE(set_settings(desktop.sync(), next));
  EXPECT_EQ(read_file(custom / "versions" / "1.20.1" / "1.20.1.json"), "{}");
  EXPECT_FALSE(fs::exists(custom / ".quarnel-locks"));

  {
    auto held = services::game::version_remove::hold_for_removal(
        {"1.20.1"}, infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE));
    ASSERT_TRUE(held.has_value()) << held.error();
    auto refused = reset_settings_to_default(desktop.sync());
    EXPECT_EQ(refused ? "moved" : refused.error(), MOVE_REFUSED);
    EXPECT_EQ(load_settings_from_disk().game_directory, custom.string());
  }
  ASSERT_TRUE(reset_settings_to_default(desktop.sync()));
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
    auto refused = set_settings(desktop.sync(), next);
    EXPECT_EQ(refused ? "moved" : refused.error(), MOVE_REFUSED);
    EXPECT_FALSE(fs::exists(custom));
  }
  ASSERT_TRUE(set_settings(desktop.sync(), next));
  EXPECT_EQ(read_file(custom / "instances" / "Pack" / "config.json"), "{}");
}

}  // namespace
