/*
 * Checks the launcher settings record in both directions: the full default text, the filling of
 * absent keys, the refusal of badly typed documents and the handling of text values. Reading
 * either yields a whole Settings or an error, so one bad value rejects the document.
 */
#include "models/settings.hpp"

#include <gtest/gtest.h>

namespace {

using models::settings::read_settings;
using models::settings::Settings;
using models::settings::write_settings_pretty;

// Both the expected output and an input. A new setting or a changed default must be entered here
// at its place in the order.
constexpr const char* kDefaultsText = R"({
  "game_directory": null,
  "ram_mb": 4096,
  "show_console_on_launch": false,
  "close_launcher_on_game_start": false,
  "check_game_processes": true,
  "resolution_width": null,
  "resolution_height": null,
  "show_snapshots": false,
  "show_alpha_versions": false,
  "forge_ipv6_download": false,
  "forge_proxy_fallback": true,
  "notify_new_update": true,
  "notify_new_message": true,
  "notify_system_message": true,
  "check_updates_on_start": true,
  "auto_install_updates": false,
  "open_launcher_on_profiles_tab": false,
  "ui_sounds_enabled": true,
  "discord_rpc_enabled": true,
  "minimize_to_tray_on_close": false,
  "autostart_enabled": false,
  "animations_disabled": false,
  "thematic_decorations_disabled": false,
  "show_launcher_banners": true,
  "interface_language": "ru",
  "background_accent_color": "#0b1530",
  "background_image_url": null,
  "background_blur_enabled": true,
  "split_view_enabled": false,
  "sidebar_position": "left",
  "onboarding_completed": false,
  "custom_theme_id": null
})";

TEST(SettingsRecord, DefaultsWriteEveryKeyInOrderWithoutFinalNewline) {
  EXPECT_EQ(write_settings_pretty(Settings{}), kDefaultsText);
  auto back = read_settings(kDefaultsText);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, Settings{});
}

TEST(SettingsRecord, MissingKeysTakeDefaultsAndUnknownKeysAreSkipped) {
  auto empty = read_settings("{}");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(*empty, Settings{});

  // A null for the optional game_directory equals leaving it out, and unknown keys are skipped
  // whatever they hold, nested values included.
  auto partial = read_settings(
      R"({"ram_mb": 8192, "game_directory": null, "future": {"x": [1, null]}, "other": null})");
  ASSERT_TRUE(partial) << partial.error();
  Settings expected;
  expected.ram_mb = 8192;
  EXPECT_EQ(*partial, expected);
  // Unknown keys are not carried along, so reading and writing back drops them.
  EXPECT_EQ(write_settings_pretty(*partial).find("future"), std::string::npos);
}

TEST(SettingsRecord, WrongTypesMakeTheWholeDocumentInvalid) {
  struct Case {
    const char* name;
    const char* text;
  };
  // Integers must be written as plain digits: 8192.0 and 8e3 are refused although their values are
  // whole. 4294967296 is one more than 32 bits can hold. Null is refused for fields that are not
  // optional, and a valid object followed by other text fails too.
  const Case cases[] = {
      {"negative integer", R"({"ram_mb": -1})"},
      {"fraction", R"({"ram_mb": 8192.5})"},
      {"integral float", R"({"ram_mb": 8192.0})"},
      {"exponent", R"({"ram_mb": 8e3})"},
      {"string number", R"({"ram_mb": "8192"})"},
      {"beyond 32 bits", R"({"resolution_width": 4294967296})"},
      {"null boolean", R"({"show_snapshots": null})"},
      {"null text", R"({"interface_language": null})"},
      {"number as boolean", R"({"autostart_enabled": 1})"},
      {"repeated key", R"({"ram_mb": 1024, "ram_mb": 2048})"},
      {"trailing text", R"({"ram_mb": 1024} x)"},
      {"not an object", R"([])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(read_settings(c.text));
  }
  // The column counts from 1 and points at the closing quote of the second key: the first key
  // takes columns 2 to 9, and the repeated one 15 to 22.
  EXPECT_EQ(read_settings(R"({"ram_mb": 1, "ram_mb": 2})").error(),
            "duplicate field `ram_mb` at line 1 column 22");
}

TEST(SettingsRecord, KeepsTextsAsGivenAndWritesUtf8Unescaped) {
  // The path keeps its outer spaces, and 4294967295 is the largest width that fits.
  auto s =
      read_settings(R"({"game_directory": "  /Игры/Minecraft  ", "resolution_width": 4294967295,)"
                    R"( "custom_theme_id": "a\"b\\c\n"})");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->game_directory, "  /Игры/Minecraft  ");
  EXPECT_EQ(s->resolution_width, 4294967295u);
  const std::string text = write_settings_pretty(*s);
  EXPECT_NE(text.find(R"("game_directory": "  /Игры/Minecraft  ",)"), std::string::npos);
  // The escapes were decoded on reading, so finding them here shows that the writer puts them
  // back.
  EXPECT_NE(text.find(R"("custom_theme_id": "a\"b\\c\n")"), std::string::npos);
  EXPECT_TRUE(
      ::json::write_compact(Settings{})
          .starts_with(R"({"game_directory":null,"ram_mb":4096,"show_console_on_launch":false,)"));
}

}  // namespace
