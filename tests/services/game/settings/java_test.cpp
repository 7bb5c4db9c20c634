/*
 * Checks how Java settings are stored for the whole launcher and for single instances. A
 * launcher-wide read tries java-settings.json, then its backup, then the record in the older
 * config folder, and ends at the defaults. An instance keeps its record under java_settings in its
 * own settings.json, and a read without a usable record there gives the launcher-wide one. The
 * tests write raw files into an isolated home, call the load or save functions and compare both
 * the values and the bytes left on disk.
 */
#include "services/game/settings/java.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/settings/change.hpp"

namespace {

// Where the moves of the game data tell their progress.
fakes::RecordingAppHandle java_reset_events;

namespace fs = std::filesystem;
using fakes::read_file;
using fakes::write_file;
using models::java::JavaSettings;
using namespace services::game::settings;

// GoogleTest builds a new fixture for each test, so no settings file carries over from one test to
// the next.
class JavaSettingsStore : public ::testing::Test {
 protected:
  fs::path launcher_file() const { return home.launcher_dir() / "java-settings.json"; }
  // This older record lies under the config home, while the current file lies in the launcher's
  // data folder.
  fs::path legacy_file() const {
    return home / "xdg-config" / "com.quarnel.launcher" / "Quarnel" / "java-settings.json";
  }
  fs::path instance(const std::string& name) const {
    return home.launcher_dir() / "game" / "instances" / name;
  }
  fakes::IsolatedHome home;
};

TEST_F(JavaSettingsStore, NothingStoredGivesDefaultsAndWritesNothing) {
  EXPECT_EQ(legacy_java_settings_path(), legacy_file());
  EXPECT_EQ(load_java_settings(), JavaSettings{});
  // The default preset is a name and not null, so a stored null is a different value from a
  // missing key.
  EXPECT_EQ(load_java_settings().preset, "balanced");
  EXPECT_FALSE(fs::exists(launcher_file()));
}

TEST_F(JavaSettingsStore, LegacyRecordIsCopiedAtEveryReadThatFindsNoUsableFile) {
  write_file(legacy_file(), R"({"java_path": "/opt/jdk/bin/java", "preset": null})");
  JavaSettings legacy;
  legacy.java_path = "/opt/jdk/bin/java";
  // It must be cleared by hand, because a fresh JavaSettings starts with "balanced" and would not
  // equal the record that stores null.
  legacy.preset = std::nullopt;

  EXPECT_EQ(load_java_settings(), legacy);
  EXPECT_EQ(read_file(launcher_file()), models::java::write_java_settings_pretty(legacy));
  EXPECT_EQ(load_java_settings(), legacy);

  // No mark of an earlier copy is kept: once the launcher file is gone, the next read takes the
  // legacy record again.
  fs::remove(launcher_file());
  EXPECT_EQ(load_java_settings(), legacy);
  EXPECT_TRUE(fs::exists(launcher_file()));

  // A damaged launcher file is replaced by the legacy record and kept as the backup.
  write_file(launcher_file(), R"({"use_custom_jvm_args": null})");
  // A backup left here would be used ahead of the legacy record, and the copy would not be
  // reached.
  fs::remove(home.launcher_dir() / "java-settings.json.bak");
  EXPECT_EQ(load_java_settings(), legacy);
  EXPECT_EQ(read_file(home.launcher_dir() / "java-settings.json.bak"),
            R"({"use_custom_jvm_args": null})");
  EXPECT_EQ(read_file(legacy_file()), R"({"java_path": "/opt/jdk/bin/java", "preset": null})");
}

TEST_F(JavaSettingsStore, ADamagedFileWithoutLegacyGivesDefaultsAndStays) {
  // With no backup and no legacy record there is nothing to replace the file with, so the read
  // returns defaults and leaves the damaged text in place.
  write_file(launcher_file(), R"({"use_custom_jvm_args": null})");
  EXPECT_EQ(load_java_settings(), JavaSettings{});
  EXPECT_EQ(read_file(launcher_file()), R"({"use_custom_jvm_args": null})");
}

TEST_F(JavaSettingsStore, ADamagedFileFallsBackToItsBackupAndASaveKeepsIt) {
  const fs::path backup = home.launcher_dir() / "java-settings.json.bak";
  const std::string good = R"({"xmx": "6G"})";
  write_file(legacy_file(), R"({"xmx": "1G"})");
  // The four kinds of damage are text cut off inside a string, NUL bytes after valid JSON, a
  // number where xmx needs text, and a leading byte order mark. The explicit length 4 keeps the
  // two NULs; without it the string would end at "{}", which is not damaged.
  for (const std::string& damaged : {std::string(R"({"xmx": "8)"), std::string("{}\0\0", 4),
                                     std::string(R"({"xmx": 8})"), std::string("\xEF\xBB\xBF{}")}) {
    SCOPED_TRACE(damaged);
    write_file(backup, good);
    write_file(launcher_file(), damaged);
    EXPECT_EQ(load_java_settings().xmx, "6G") << "the backup, not the legacy record";
    JavaSettings changed;
    changed.xmx = "3G";
    ASSERT_TRUE(save_java_settings(changed));
    // A save normally turns the previous file into the backup. Here the previous file is damaged,
    // and moving it there would destroy the last good copy, "6G".
    EXPECT_EQ(read_file(backup), good);
    EXPECT_EQ(load_java_settings().xmx, "3G");
  }
}

// Writing needs an existing instance folder, unlike reading, which answers an unknown id with the
// launcher-wide record.
TEST_F(JavaSettingsStore, ProfileWriteForAnUnknownIdFailsAndCreatesNothing) {
  auto written = set_profile_java_settings("nobody", JavaSettings{});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Папка сборки не найдена");
  EXPECT_FALSE(fs::exists(instance("nobody")));
}

TEST_F(JavaSettingsStore, SaveWritesThePrettyFormWithBackup) {
  JavaSettings j;
  j.xmx = "4G";
  ASSERT_TRUE(set_java_settings(j));
  EXPECT_EQ(read_file(launcher_file()), models::java::write_java_settings_pretty(j));
  // The second save shows the rotation: k becomes the primary file and j, written just before,
  // becomes the backup.
  JavaSettings k;
  k.use_custom_jvm_args = true;
  ASSERT_TRUE(save_java_settings(k));
  EXPECT_EQ(load_java_settings(), k);
  EXPECT_EQ(read_file(home.launcher_dir() / "java-settings.json.bak"),
            models::java::write_java_settings_pretty(j));
  EXPECT_FALSE(fs::exists(home.launcher_dir() / "game")) << "no instance file is touched";
}

TEST_F(JavaSettingsStore, ProfileReadFallsBackToTheLauncherRecord) {
  JavaSettings wide;
  wide.xms = "1G";
  ASSERT_TRUE(save_java_settings(wide));
  write_file(instance("null") / "settings.json", R"({"java_settings": null})");
  write_file(instance("broken") / "settings.json", R"({"java_settings": {"xms": 1}})");
  // The backup of an instance's settings.json is not consulted for its Java record, so the "9G" in
  // it must not appear.
  write_file(instance("bak-only") / "settings.json.bak", R"({"java_settings": {"xms": "9G"}})");
  fs::create_directories(instance("none"));
  // Ids that are blank, contain a slash or have no folder are not errors for a read; they get the
  // launcher-wide record as well.
  for (const char* id : {"null", "broken", "bak-only", "none", "missing", "", "   ", "a/b"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(get_profile_java_settings(id), wide);
  }
  write_file(instance("own") / "settings.json", R"({"java_settings": {"xmx": "6G"}})");
  EXPECT_EQ(get_profile_java_settings("own").xmx, "6G");
  // An instance record replaces the launcher-wide one as a whole. Fields are not merged, so xms
  // stays empty although the launcher stores "1G".
  EXPECT_EQ(get_profile_java_settings("own").xms, std::nullopt);
}

TEST_F(JavaSettingsStore, ProfileWriteCreatesTheInstanceFileWithEveryKey) {
  JavaSettings j;
  j.jvm_args = "-XX:+UseG1GC";
  // The folder has to be there first, since a profile write does not create it.
  fs::create_directories(instance("new-id"));
  ASSERT_TRUE(set_profile_java_settings("new-id", j));
  // The text is compared byte for byte: unset fields appear as null instead of being left out, and
  // key order and indentation count.
  EXPECT_EQ(read_file(instance("new-id") / "settings.json"), R"({
  "ram_mb": null,
  "jvm_args": null,
  "java_settings": {
    "use_custom_jvm_args": false,
    "java_path": null,
    "xms": null,
    "xmx": null,
    "jvm_args": "-XX:+UseG1GC",
    "preset": "balanced",
    "prefer_ipv6_network": false
  },
  "resolution_width": null,
  "resolution_height": null,
  "show_console_on_launch": null,
  "close_launcher_on_game_start": null,
  "check_game_processes": null
})");
  EXPECT_EQ(get_profile_java_settings("new-id"), j);
}

TEST_F(JavaSettingsStore, ProfileWriteKeepsOtherFieldsAndRefusesAnInvalidFile) {
  write_file(instance("a") / "settings.json", R"({"ram_mb": 2048, "custom": 1})");
  ASSERT_TRUE(set_profile_java_settings("a", JavaSettings{}));
  const std::string written = read_file(instance("a") / "settings.json");
  EXPECT_NE(written.find("\"ram_mb\": 2048,"), std::string::npos);
  // The file is read into a record and written back, so a known key such as ram_mb survives while
  // the unknown "custom" is dropped.
  EXPECT_EQ(written.find("\"custom\""), std::string::npos);

  write_file(instance("b") / "settings.json", "{not json");
  auto r = set_profile_java_settings("b", JavaSettings{});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Ошибка разбора settings.json: ")) << r.error();
  // A file that does not parse is left as it was; overwriting it would lose the other settings it
  // may hold.
  EXPECT_EQ(read_file(instance("b") / "settings.json"), "{not json");

  EXPECT_FALSE(set_profile_java_settings("..", JavaSettings{}));
}

TEST_F(JavaSettingsStore, ResettingLauncherSettingsLeavesJavaSettingsAlone) {
  JavaSettings j;
  j.xmx = "5G";
  ASSERT_TRUE(save_java_settings(j));
  // The reset concerns the launcher's general settings, so the Java record must read back
  // unchanged afterwards.
  ASSERT_TRUE(reset_settings_to_default(java_reset_events, DesktopSync{}));
  EXPECT_EQ(load_java_settings(), j);
}

}  // namespace
