/*
 * Saves build presets through their command and checks that settings sent as an array of values
 * are stored like the same settings sent under their keys. The object form is saved first and
 * serves as the measure for the array form, both in the answer and in the later listing.
 */
#include "commands/build_presets_commands.hpp"

#include <gtest/gtest.h>

#include "fakes/command_table_fixture.hpp"
#include "fakes/temp_dir.hpp"

namespace {

using Json = nlohmann::json;

class BuildPresetsCommands : public fakes::CommandTableFixture {
 protected:
  BuildPresetsCommands() : CommandTableFixture(commands::register_build_presets_commands) {}

  // Only the id and the settings vary between calls, so two answers can be compared by their
  // settings alone.
  commands::Result save(const std::string& id, const Json& settings) {
    return call("save_build_preset", {{"id", id},
                                      {"name", "Pack"},
                                      {"gameVersion", "1.20.1"},
                                      {"loader", "fabric"},
                                      {"settings", settings}});
  }

  fakes::IsolatedHome home;
};

// The settings of a preset may come as an array of the record's values in key order, as a new
// instance's may: it saves what the object with those keys saves.
TEST_F(BuildPresetsCommands, SettingsAsAnArrayOfValuesSaveAsTheObject) {
  const Json object = {{"ram_mb", 4096},
                       {"jvm_args", "-Xss2m"},
                       {"java_settings", Json::object()},
                       {"resolution_width", 1280},
                       {"resolution_height", nullptr},
                       {"show_console_on_launch", true},
                       {"close_launcher_on_game_start", false},
                       {"check_game_processes", true}};
  auto from_object = save("object", object);
  ASSERT_TRUE(from_object) << from_object.error();
  EXPECT_EQ((*from_object)["settings"]["ram_mb"], 4096);
  // The object sent was empty, so "balanced" is a default filled in on saving.
  EXPECT_EQ((*from_object)["settings"]["java_settings"]["preset"], "balanced");

  // The values stand in the order of the keys above: 1280 is fourth, for the width, and the null
  // after it is the height.
  auto from_array = save(
      "array", Json::array({4096, "-Xss2m", Json::object(), 1280, nullptr, true, false, true}));
  ASSERT_TRUE(from_array) << from_array.error();
  EXPECT_EQ((*from_array)["settings"], (*from_object)["settings"]);

  // Fewer values leave the last keys none; more values than keys are refused.
  auto short_array = save("short", Json::array({2048}));
  ASSERT_TRUE(short_array) << short_array.error();
  // Saving under the same id again replaces the preset instead of adding one.
  EXPECT_EQ((*short_array)["settings"],
            (*save("short", Json::object({{"ram_mb", 2048}})))["settings"]);
  // Nine values against eight keys: the ninth is refused although it is null.
  EXPECT_EQ(save("long", Json(std::vector<Json>(9, nullptr))).error(),
            "invalid args `settings` for command `save_build_preset`: trailing array values");

  auto listed = call("list_build_presets");
  ASSERT_TRUE(listed) << listed.error();
  // Three presets remain from five calls: "short" was saved twice under one id and "long" was
  // refused.
  ASSERT_EQ(listed->size(), 3u);
  for (const auto& preset : *listed) {
    if (preset["id"] == "array") {
      EXPECT_EQ(preset["settings"], (*from_object)["settings"]);
    }
  }
}

}  // namespace
