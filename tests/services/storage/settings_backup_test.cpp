// The settings backup file: export and import back, bare settings files, refusals.
#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/settings/java.hpp"
#include "services/game/settings/store.hpp"
#include "services/storage/backup.hpp"
#include "services/themes/themes.hpp"

namespace {

namespace fs = std::filesystem;
namespace backup = services::storage::backup;
namespace settings = services::game::settings;

// Counts how often an import asks the desktop to follow the new settings. The values passed along
// are ignored.
struct SyncCalls {
  int tray = 0;
  int autostart = 0;
  // Both callbacks point back to this object, so it must outlive the import that is given them.
  settings::DesktopSync sync() {
    return {.sync_tray = [this](bool, const std::string&) { ++tray; },
            .sync_autostart = [this](bool) { ++autostart; }};
  }
};

TEST(SettingsBackup, ExportThenImportRestoresEverything) {
  fakes::IsolatedHome home;
  // The theme must exist before the import, which drops the id of a theme it cannot find. Its id
  // is "dark", the lower-case form of the name.
  ASSERT_TRUE(services::themes::create_empty_theme("Dark"));
  auto s = settings::load_settings_from_disk();
  s.ram_mb = 6144;
  // Saved with spaces on purpose: the value read back after the import must be the trimmed "dark".
  s.custom_theme_id = " dark ";
  s.game_directory = home.path().string();
  ASSERT_TRUE(settings::save_settings_to_disk(s));
  auto java = settings::load_java_settings();
  java.xmx = "4G";
  ASSERT_TRUE(settings::save_java_settings(java));

  // Neither parent folder exists yet, so the export has to create them.
  const fs::path file = home / "new" / "folder" / "backup.json";
  ASSERT_EQ(backup::export_launcher_settings_backup(file.string(), std::nullopt).value(),
            file.string());
  // A sidebar order that was not given is written as an explicit null rather than left out. The
  // second export then replaces this file with one that has an order.
  EXPECT_NE(fakes::read_file(file).find("\"sidebar_order\": null"), std::string::npos);
  ASSERT_TRUE(backup::export_launcher_settings_backup(file.string(),
                                                      std::vector<std::string>{"play", "mods"}));

  // Defaults and a different game folder overwrite what was exported, so the values found after
  // the import can only have come from the backup.
  models::settings::Settings here;
  here.game_directory = (home / "this-machine").string();
  ASSERT_TRUE(settings::save_settings_to_disk(here));
  ASSERT_TRUE(settings::save_java_settings({}));
  SyncCalls calls;
  auto restored = backup::import_launcher_settings_backup(calls.sync(), file);
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_EQ(settings::load_settings_from_disk().ram_mb, 6144u);
  EXPECT_EQ(settings::load_settings_from_disk().custom_theme_id, "dark");
  // Every setting but the game folder, which is this machine's.
  EXPECT_EQ(settings::load_settings_from_disk().game_directory, (home / "this-machine").string());
  EXPECT_EQ(settings::load_java_settings().xmx, "4G");
  EXPECT_EQ(restored->sidebar_order, (std::vector<std::string>{"play", "mods"}));
  // One import calls each callback once, even though it restores several settings.
  EXPECT_EQ(calls.tray, 1);
  EXPECT_EQ(calls.autostart, 1);
}

TEST(SettingsBackup, BareSettingsAreNormalisedAndForeignValuesDropped) {
  fakes::IsolatedHome home;
  auto java = settings::load_java_settings();
  // Stored beforehand because the bare file says nothing of Java: the import must leave this value
  // alone and return it in its result.
  java.xms = "1G";
  ASSERT_TRUE(settings::save_java_settings(java));
  auto current = settings::load_settings_from_disk();
  current.game_directory = home.path().string();
  ASSERT_TRUE(settings::save_settings_to_disk(current));
  // Each entry tests one rule: a blank language takes the default, a theme that is not installed
  // is dropped, ram_mb is taken as given, and an unknown key must not reach the saved file.
  fakes::write_file(home / "settings.json",
                    R"({"interface_language":"  ","custom_theme_id":"absent","ram_mb":2048,
                        "game_directory":"/no/such/folder/here","accounts":[{"token":"t"}]})");
  // Empty callbacks are accepted, so an import can run with no desktop to update.
  auto imported = backup::import_launcher_settings_backup({}, home / "settings.json");
  ASSERT_TRUE(imported) << imported.error();
  const auto saved = settings::load_settings_from_disk();
  EXPECT_EQ(saved.interface_language, "ru");
  EXPECT_EQ(saved.custom_theme_id, std::nullopt);
  EXPECT_EQ(saved.ram_mb, 2048u);
  // A game folder that does not exist on this machine keeps this machine's.
  EXPECT_EQ(saved.game_directory, home.path().string());
  EXPECT_EQ(imported->java_settings.xms, "1G");
  EXPECT_EQ(imported->sidebar_order, std::nullopt);
  // The raw file is searched because the loaded settings have no field in which a foreign key
  // would show.
  EXPECT_EQ(fakes::read_file(home.launcher_dir() / "settings.json").find("token"),
            std::string::npos);
}

// A backup's game folder is of the machine that made it: whatever it names (nothing, another
// folder that exists here), this machine's game folder stays, and with it every instance.
TEST(SettingsBackup, TheGameFolderStaysThisMachines) {
  fakes::IsolatedHome home;
  const fs::path mine = home / "my-games";
  // An instance on disk under this machine's game folder. Finding it by id after the import shows
  // that the lookup still starts from the right folder.
  fakes::write_file(mine / "instances" / "Pack" / "config.json",
                    R"({"id": "Ab3dE5fG7hJ9", "name": "Pack", "game_version": "1.20.1",
                        "loader": "vanilla", "created_at": 1})");
  auto current = settings::load_settings_from_disk();
  current.game_directory = mine.string();
  ASSERT_TRUE(settings::save_settings_to_disk(current));
  fs::create_directories(home / "elsewhere");
  // The values are raw JSON, which is why the path carries its own quotes and null does not.
  for (const std::string& named :
       {std::string("null"), "\"" + (home / "elsewhere").string() + "\""}) {
    SCOPED_TRACE(named);
    fakes::write_file(home / "in.json", R"({"ram_mb": 3072, "game_directory": )" + named + "}");
    auto imported = backup::import_launcher_settings_backup({}, home / "in.json");
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(imported->settings.game_directory, mine.string());
    EXPECT_EQ(settings::load_settings_from_disk().game_directory, mine.string());
    // Shows that the import did take effect, so the game folder was kept by rule and not because
    // nothing was saved.
    EXPECT_EQ(settings::load_settings_from_disk().ram_mb, 3072u);
    EXPECT_EQ(*settings::instance_dir("Ab3dE5fG7hJ9"), mine / "instances" / "Pack");
  }
}

TEST(SettingsBackup, RefusesFilesThatAreNoSettingsAndSavesNothing) {
  fakes::IsolatedHome home;
  auto current = settings::load_settings_from_disk();
  // A value that appears in none of the files below, so any change to it would mean that a refused
  // import had saved something.
  current.ram_mb = 3000;
  ASSERT_TRUE(settings::save_settings_to_disk(current));
  const std::string prefix = "Файл импорта не распознан (ожидался JSON настроек): ";
  // Being valid JSON is not enough: an empty object and a package description have no settings in
  // them. The last text wraps ram_mb 1 as an export would, but is refused as a whole, so 3000
  // stays.
  for (const std::string text :
       {"not json", "{}", R"({"name":"some package","version":"1.0"})",
        R"({"format_version":1,"exported_at_ms":5,"settings":{"ram_mb":1}})"}) {
    SCOPED_TRACE(text);
    fakes::write_file(home / "in.json", text);
    auto imported = backup::import_launcher_settings_backup({}, home / "in.json");
    ASSERT_FALSE(imported);
    EXPECT_TRUE(imported.error().starts_with(prefix)) << imported.error();
    EXPECT_EQ(settings::load_settings_from_disk().ram_mb, 3000u);
  }
  // A file that cannot be read gets a different message from one that was read but not recognised.
  EXPECT_TRUE(backup::import_launcher_settings_backup({}, home / "missing.json")
                  .error()
                  .starts_with("Не удалось прочитать файл импорта: "));
}

TEST(SettingsBackup, AFileOfExactlyTheBoundIsReadOneByteMoreIsRefusedUnread) {
  fakes::IsolatedHome home;
  std::string text = R"({"ram_mb":2048})";
  // Spaces after the object keep the JSON valid, so the size is the only thing that differs
  // between the two halves of this test.
  text.resize(backup::MAX_SETTINGS_BACKUP_BYTES, ' ');
  fakes::write_file(home / "in.json", text);
  auto imported = backup::import_launcher_settings_backup({}, home / "in.json");
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(settings::load_settings_from_disk().ram_mb, 2048u);

  // A different amount of memory from the first half: had the refused file been applied, 1024
  // would replace the saved 2048.
  text = R"({"ram_mb":1024})";
  text.resize(backup::MAX_SETTINGS_BACKUP_BYTES + 1, ' ');
  fakes::write_file(home / "in.json", text);
  auto refused = backup::import_launcher_settings_backup({}, home / "in.json");
  ASSERT_FALSE(refused);
  // The size refusal is reported as a failed read, not as an unrecognised file, because it comes
  // before any parsing.
  EXPECT_EQ(refused.error(), "Не удалось прочитать файл импорта: Файл " +
                                 (home / "in.json").string() + " больше 1 МиБ");
  EXPECT_EQ(settings::load_settings_from_disk().ram_mb, 2048u);
}

}  // namespace
