/*
 * Checks the settings backup record, which nests the launcher settings and the Java settings in
 * one JSON document. The nested records keep their own defaults when keys are absent, while the
 * outer record insists on its required keys and rejects repeated ones. The last test writes a
 * record and reads it back.
 */
#include "models/settings_backup.hpp"

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <string_view>

namespace {

using models::settings_backup::LauncherSettingsBackupV1;

// Names the record type once and fixes the error as a string, so the tests can search its message.
std::expected<LauncherSettingsBackupV1, std::string> read_backup_record(std::string_view text) {
  return ::json::read<LauncherSettingsBackupV1>(text);
}

// Leaves out sidebar_order, which is optional, and nearly all nested keys, so that their defaults
// can be seen.
const std::string kMinimal =
    R"({"format_version": 1, "exported_at_ms": 5, "settings": {"ram_mb": 2048},)"
    R"( "java_settings": {"xmx": "3G"}})";

TEST(SettingsBackupRecord, ReadsNestedRecordsByTheirOwnRules) {
  auto b = read_backup_record(kMinimal);
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(b->settings.ram_mb, 2048u);
  // Absent from the input, so true comes from the settings record's own default.
  EXPECT_TRUE(b->settings.check_game_processes);
  EXPECT_EQ(b->java_settings.xmx, "3G");
  EXPECT_EQ(b->java_settings.preset, "balanced");
  EXPECT_EQ(b->sidebar_order, std::nullopt);
}

// The reader takes the version as a plain number: 7 is accepted and kept as it stands.
TEST(SettingsBackupRecord, AcceptsAnyFormatVersionAndIgnoresUnknownKeys) {
  auto b = read_backup_record(
      R"({"format_version": 7, "exported_at_ms": 0, "settings": {}, "java_settings": {},)"
      R"( "sidebar_order": ["play", "mods"], "extra": true})");
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(b->format_version, 7u);
  EXPECT_EQ(b->sidebar_order, (std::vector<std::string>{"play", "mods"}));
}

TEST(SettingsBackupRecord, RequiredKeysAndRepeatsFailWithTheReaderMessage) {
  auto missing =
      read_backup_record(R"({"format_version": 1, "exported_at_ms": 1, "settings": {}})");
  ASSERT_FALSE(missing);
  // Searches for part of the message, so any position the reader adds does not matter.
  EXPECT_NE(missing.error().find("missing field `java_settings`"), std::string::npos);
  auto repeated = read_backup_record(
      R"({"format_version": 1, "format_version": 1, "exported_at_ms": 1, "settings": {},)"
      R"( "java_settings": {}})");
  ASSERT_FALSE(repeated);
  EXPECT_NE(repeated.error().find("duplicate field `format_version`"), std::string::npos);
}

TEST(SettingsBackupRecord, PrettyFormNestsTheRecordsAndWritesNullSidebar) {
  // Only the time is set; the expected format_version of 1 comes from the record's default.
  LauncherSettingsBackupV1 b;
  b.exported_at_ms = 1700000000000ull;
  const std::string text = json::write_pretty(b);
  EXPECT_TRUE(text.starts_with(
      "{\n  \"format_version\": 1,\n  \"exported_at_ms\": 1700000000000,\n  \"settings\": {\n"
      "    \"game_directory\": null,\n    \"ram_mb\": 4096,\n"))
      << text;
  // The nested objects are indented one level deeper, and this piece spans the end of settings and
  // the start of java_settings.
  EXPECT_NE(text.find("\n  },\n  \"java_settings\": {\n    \"use_custom_jvm_args\": false,"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("\n  },\n  \"sidebar_order\": null\n}"));
  auto back = read_backup_record(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->settings, b.settings);
}

}  // namespace
