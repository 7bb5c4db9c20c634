/*
 * Checks loading and saving of the launcher's settings.json, its backup, and the companion file
 * game_directory.json that repeats the game root. A load takes the primary file, else the backup,
 * else the defaults, and then weighs the stored root against the companion's. A save writes the
 * settings first and the companion after it, and only a failure of the first makes the save fail.
 * Loading can itself write the companion file, so in these tests the order of writing files and
 * loading matters.
 */
#include "services/game/settings/store.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/temp_dir.hpp"
#include "models/settings.hpp"

namespace {

namespace fs = std::filesystem;
using fakes::read_file;
using fakes::write_file;
using namespace services::game::settings;

// Works on raw files in a fresh home, so a test can place states on disk that the save functions
// would not produce.
class SettingsStore : public ::testing::Test {
 protected:
  fs::path settings_file() const { return home.launcher_dir() / "settings.json"; }
  fs::path sidecar_file() const { return home.launcher_dir() / "game_directory.json"; }
  void write_settings(const std::string& text) const { write_file(settings_file(), text); }
  // The layout with two-space indentation is the one a save produces. The path is not escaped, so
  // it must hold no quote or backslash.
  void write_sidecar(const std::string& dir) const {
    write_file(sidecar_file(), "{\n  \"game_directory\": \"" + dir + "\"\n}");
  }
  // A root whose instances folder holds one instance.
  fs::path root_with_instance(const std::string& name, const char* config = "config.json") const {
    // The config's content is only "{}": its presence is enough for the folder to count as an
    // instance. The config argument lets a test supply the backup name instead.
    const fs::path root = home / name;
    write_file(root / "instances" / "a" / config, "{}");
    return root;
  }

  fakes::IsolatedHome home;
};

TEST_F(SettingsStore, NothingStoredGivesDefaultsAndWritesNothing) {
  EXPECT_EQ(load_settings_from_disk(), Settings{});
  // Not even the launcher folder is created by a read that finds nothing.
  EXPECT_FALSE(fs::exists(home.launcher_dir()));
}

TEST_F(SettingsStore, BackupIsUsedWhenThePrimaryIsMissingBlankOrDamaged) {
  write_file(home.launcher_dir() / "settings.json.bak", R"({"ram_mb": 6144})");
  EXPECT_EQ(load_settings_from_disk().ram_mb, 6144u) << "missing primary";
  write_settings(" \n\t ");
  EXPECT_EQ(load_settings_from_disk().ram_mb, 6144u) << "blank primary";
  // The same key given twice makes the parse fail, even though both values agree, so 6144 comes
  // from the backup and not 2048 from here.
  write_settings(R"({"ram_mb": 2048, "ram_mb": 2048})");
  EXPECT_EQ(load_settings_from_disk().ram_mb, 6144u) << "a primary that does not parse";
  EXPECT_EQ(read_file(settings_file()), R"({"ram_mb": 2048, "ram_mb": 2048})")
      << "a read never rewrites settings.json";
  fs::remove(home.launcher_dir() / "settings.json.bak");
  EXPECT_EQ(load_settings_from_disk(), Settings{}) << "nothing usable: the defaults";
}

// Damage a crash or an editor leaves: the last good settings survive both the read and the
// next save.
TEST_F(SettingsStore, ADamagedPrimaryNeverPushesTheGoodBackupAway) {
  const fs::path backup = home.launcher_dir() / "settings.json.bak";
  const std::string good = R"({"ram_mb": 6144, "ui_sounds_enabled": false})";
  const std::string bom = "\xEF\xBB\xBF";
  // The explicit length 19 is the 16 characters of {"ram_mb": 8192} plus three NUL bytes, which a
  // plain string literal conversion would cut off. The other cases are cut-off text, a string
  // where a number belongs, and a leading byte order mark.
  for (const std::string& damaged :
       {std::string(R"({"ram_mb": 81)"), std::string("{\"ram_mb\": 8192}\0\0\0", 19),
        std::string(R"({"ram_mb": "8192"})"), bom + R"({"ram_mb": 8192})"}) {
    SCOPED_TRACE(damaged);
    write_file(backup, good);
    write_settings(damaged);
    Settings loaded = load_settings_from_disk();
    EXPECT_EQ(loaded.ram_mb, 6144u);
    EXPECT_FALSE(loaded.ui_sounds_enabled);

    loaded.ram_mb = 3072;
    ASSERT_TRUE(save_settings_to_disk(loaded));
    // The damaged file is overwritten and not rotated into the backup, so 6144 can still be
    // recovered after the save.
    EXPECT_EQ(read_file(backup), good) << "the good backup stays";
    EXPECT_EQ(load_settings_from_disk().ram_mb, 3072u);
  }
}

TEST_F(SettingsStore, SaveWritesThePrettyFormAndKeepsThePreviousFileAsBackup) {
  Settings s;
  // The blanks around the path are kept in settings.json but trimmed in the companion, and the two
  // checks on the files below rely on that difference.
  s.game_directory = "  " + (home / "games").string() + "  ";
  s.ram_mb = 8192;
  ASSERT_TRUE(save_settings_to_disk(s));
  EXPECT_EQ(read_file(settings_file()), models::settings::write_settings_pretty(s));
  EXPECT_EQ(read_file(sidecar_file()),
            "{\n  \"game_directory\": \"" + (home / "games").string() + "\"\n}");
  EXPECT_EQ(load_settings_from_disk(), s) << "the stored text keeps its blanks";

  Settings second;
  ASSERT_TRUE(save_settings_to_disk(second));
  EXPECT_EQ(read_file(home.launcher_dir() / "settings.json.bak"),
            models::settings::write_settings_pretty(s));
  // Without a game directory the companion is rewritten with null, so the old root from the first
  // save does not linger there.
  EXPECT_EQ(read_file(sidecar_file()), "{\n  \"game_directory\": null\n}");
}

TEST_F(SettingsStore, AFailedCompanionWriteLeavesTheSettingsSaved) {
  // Folders that are not empty occupy the names of the companion and its backup, so neither can be
  // replaced by a file. The settings themselves must still be written and reported as saved.
  fs::create_directories(sidecar_file() / "occupied");
  fs::create_directories(home.launcher_dir() / "game_directory.json.bak" / "occupied");
  Settings s;
  s.ram_mb = 1234;
  ASSERT_TRUE(save_settings_to_disk(s));
  EXPECT_EQ(load_settings_from_disk().ram_mb, 1234u);
}

TEST_F(SettingsStore, SaveFailsWithTheWriterMessage) {
  // A regular file stands in place of the data folder, so the launcher folder cannot be created
  // below it.
  write_file(home.data_home(), "a file where the data folder should be");
  auto r = save_settings_to_disk(Settings{});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Не удалось создать папку ")) << r.error();
}

TEST_F(SettingsStore, CompanionRecoversTheGameRootWhenSettingsAreLost) {
  const fs::path x = root_with_instance("x");
  write_sidecar(x.string());
  EXPECT_EQ(load_settings_from_disk().game_directory, x.string());
  // The recovered root is only returned; the read does not create settings.json from it.
  EXPECT_FALSE(fs::exists(settings_file()));

  // The configured root holds no instance, the companion's does.
  write_settings(R"({"game_directory": ")" + (home / "y").string() + R"("})");
  EXPECT_EQ(load_settings_from_disk().game_directory, x.string());
}

TEST_F(SettingsStore, CompanionDoesNotOverruleARootThatHoldsAnInstance) {
  // Only a config.json.bak lies in y, and that is enough for it to count as holding an instance,
  // so the companion's x does not win.
  const fs::path y = root_with_instance("y", "config.json.bak");
  const fs::path x = root_with_instance("x");
  write_settings(R"({"game_directory": ")" + y.string() + R"("})");
  write_sidecar(x.string());
  EXPECT_EQ(load_settings_from_disk().game_directory, y.string());
}

TEST_F(SettingsStore, NeitherRootHoldingAnInstanceKeepsTheSetting) {
  const fs::path y = home / "y";
  write_file(home / "x" / "instances" / "config.json", "{}");  // loose file: no instance
  // A folder without a config or its backup does not make an instance either.
  write_file(home / "x" / "instances" / "empty" / "readme.txt", "");
  write_settings(R"({"game_directory": ")" + y.string() + R"("})");
  write_sidecar((home / "x").string());
  EXPECT_EQ(load_settings_from_disk().game_directory, y.string());
  EXPECT_FALSE(instances_appear_present((home / "x").string()));
}

TEST_F(SettingsStore, AMissingOrBlankCompanionIsWrittenFromTheSettings) {
  const fs::path x = home / "x";
  write_settings(R"({"game_directory": " )" + x.string() + R"( "})");
  // The result is ignored on purpose: the load is called for its side effect of writing the
  // companion, with the blanks around the path trimmed.
  load_settings_from_disk();
  EXPECT_EQ(read_file(sidecar_file()), "{\n  \"game_directory\": \"" + x.string() + "\"\n}");

  // A path of blanks reads as no path at all, so the next load fills the companion again from the
  // settings.
  write_file(sidecar_file(), R"({"game_directory": "   "})");
  EXPECT_EQ(load_game_directory_sidecar(), std::nullopt);
  load_settings_from_disk();
  EXPECT_EQ(load_game_directory_sidecar(), x.string());
}

TEST_F(SettingsStore, CompanionReadingRules) {
  struct Case {
    const char* text;
    std::optional<std::string> expected;
  };
  // The path is trimmed and an unknown key is ignored. Null, a missing key, a wrong type and text
  // that is not JSON give the same empty result, so a caller cannot tell them apart.
  const Case cases[] = {
      {R"({"game_directory": "  /g  ", "other": 1})", "/g"},
      {R"({"game_directory": null})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"game_directory": 5})", std::nullopt},
      {R"(not json)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write_file(sidecar_file(), c.text);
    EXPECT_EQ(load_game_directory_sidecar(), c.expected);
  }
}

}  // namespace
