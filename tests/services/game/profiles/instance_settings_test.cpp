/*
 * Exercises how a JSON patch is merged into one instance's settings, first as a plain function on
 * structs, then through settings.json on disk. The struct tests pin what null, a wrong type or an
 * out-of-range number does to a field. The file tests call update_profile_settings, which merges
 * the patch into what it reads back, and takes the .bak copy when the main file is blank. The last
 * test reaches the same settings through the selected profile id.
 */
#include "services/game/profiles/instance_settings.hpp"

#include <gtest/gtest.h>

#include "instance_fixture.hpp"
#include "services/game/profiles/selected_profile.hpp"

namespace {

namespace fs = std::filesystem;
namespace profiles = services::game::profiles;
using fakes::read_file;
using fakes::write_file;
using models::profile::InstanceSettings;
using nlohmann::json;

TEST(InstanceSettingsPatch, EachKeyFollowsItsRule) {
  InstanceSettings base;
  base.ram_mb = 4096;
  base.jvm_args = "-Xss1m";
  base.resolution_width = 800;
  base.show_console_on_launch = true;

  // Null leaves ram_mb at 4096, since that field cannot be cleared. A fractional width clears the
  // field instead of refusing the patch, a string leaves the boolean as it was, an empty
  // java_settings object is filled with defaults, and an unknown key is ignored.
  auto r = profiles::merge_instance_settings_patch(base, json{{"ram_mb", nullptr},
                                                              {"resolution_width", 1280.5},
                                                              {"jvm_args", ""},
                                                              {"show_console_on_launch", "yes"},
                                                              {"java_settings", json::object()},
                                                              {"unknown", 1}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->ram_mb, 4096u);
  EXPECT_FALSE(r->resolution_width);
  EXPECT_EQ(r->jvm_args, "");
  EXPECT_EQ(r->show_console_on_launch, true);
  ASSERT_TRUE(r->java_settings);
  EXPECT_EQ(r->java_settings->preset, "balanced");

  // Starts from the first result, so jvm_args and java_settings hold values that a wrong type must
  // now clear. 4294967295 is the largest 32-bit number and still fits, while -1 leaves the width
  // empty without an error.
  auto r2 = profiles::merge_instance_settings_patch(*r, json{{"jvm_args", 5},
                                                             {"java_settings", "x"},
                                                             {"ram_mb", 4294967295u},
                                                             {"resolution_width", -1},
                                                             {"resolution_height", 720},
                                                             {"check_game_processes", false}});
  ASSERT_TRUE(r2) << r2.error();
  EXPECT_EQ(r2->ram_mb, 4294967295u);
  EXPECT_FALSE(r2->jvm_args);
  EXPECT_FALSE(r2->java_settings);
  EXPECT_FALSE(r2->resolution_width);
  EXPECT_EQ(r2->resolution_height, 720u);
  EXPECT_EQ(r2->check_game_processes, false);
  // A patch that is no object at all is accepted as one with no keys: the base comes back with its
  // 4096.
  for (const json& not_object : {json::array({1}), json(nullptr)})
    EXPECT_EQ(profiles::merge_instance_settings_patch(base, not_object)->ram_mb, 4096u);
}

// A memory size is never stored as another: a number past 32 bits is not cut to its low bits,
// and ram_mb, which a patch cannot clear, refuses whatever is no size.
TEST(InstanceSettingsPatch, ANumberThatDoesNotFitItsFieldRefusesThePatch) {
  const std::string range = " (нужно целое число от 0 до 4294967295)";
  // 4294968320 is 4294967296 + 1024, so its low 32 bits alone would read as a believable 1024 MB.
  // The resolution fields refuse only whole numbers that are too large. The message shows the
  // value as JSON, which is why the string "2048" keeps its quotes.
  struct Case {
    const char* patch;
    std::string message;
  } cases[] = {
      {R"({"ram_mb": 4294968320})", "Некорректное значение ram_mb: 4294968320" + range},
      {R"({"ram_mb": -1024})", "Некорректное значение ram_mb: -1024" + range},
      {R"({"ram_mb": 1024.5})", "Некорректное значение ram_mb: 1024.5" + range},
      {R"({"ram_mb": "2048"})", "Некорректное значение ram_mb: \"2048\"" + range},
      {R"({"resolution_width": 4294967296})",
       "Некорректное значение resolution_width: 4294967296" + range},
      {R"({"resolution_height": 18446744073709551615})",
       "Некорректное значение resolution_height: 18446744073709551615" + range},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patch);
    auto r = profiles::merge_instance_settings_patch(InstanceSettings{}, json::parse(c.patch));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.message);
  }
}

TEST(InstanceSettingsFile, UpdateCreatesReadsBackupAndRefusesBlank) {
  profiles_test::Instances inst;
  const fs::path dir = inst.add("a", profiles_test::config_json("a"));
  ASSERT_TRUE(profiles::update_profile_settings("a", json{{"ram_mb", 6144}}));
  const std::string written = read_file(dir / "settings.json");
  // Unset fields are written out as null, in a fixed key order, not left out.
  EXPECT_TRUE(written.starts_with("{\n  \"ram_mb\": 6144,\n  \"jvm_args\": null,")) << written;

  // After this second write the backup holds ram_mb 6144, which the recovery below relies on.
  ASSERT_TRUE(profiles::update_profile_settings("a", json{{"jvm_args", "-A"}}));
  // A refused patch changes nothing, its other keys included.
  const std::string before = read_file(dir / "settings.json");
  EXPECT_FALSE(profiles::update_profile_settings(
      "a", json::parse(R"({"jvm_args": "-B", "ram_mb": 4294968320})")));
  EXPECT_EQ(read_file(dir / "settings.json"), before);
  // A file of spaces counts as unreadable, not as empty settings. The merge then starts from the
  // backup, so 6144 survives next to the new jvm_args.
  write_file(dir / "settings.json", "   ");
  ASSERT_TRUE(profiles::update_profile_settings("a", json{{"jvm_args", "-X"}}));  // from .bak
  EXPECT_NE(read_file(dir / "settings.json").find("6144"), std::string::npos);

  // With the backup gone as well there is nothing to merge into. Even an empty patch must fail and
  // leave the file's single space alone, not replace it with defaults.
  fs::remove(dir / "settings.json.bak");
  write_file(dir / "settings.json", " ");
  auto blank = profiles::update_profile_settings("a", json::object());
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), "Ошибка чтения settings.json: " + (dir / "settings.json").string());
  EXPECT_EQ(read_file(dir / "settings.json"), " ");

  auto bad_id = profiles::update_profile_settings("../a", json::object());
  ASSERT_FALSE(bad_id);
  EXPECT_EQ(bad_id.error(), "Папка сборки не найдена");

  // An id that names no instance writes nothing and leaves no stray folder.
  auto unknown = profiles::update_profile_settings("nobody", json{{"ram_mb", 1024}});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Папка сборки не найдена");
  EXPECT_FALSE(fs::exists(dir.parent_path() / "nobody"));
}

TEST(InstanceSettingsFile, SelectedInstanceRecord) {
  profiles_test::Instances inst;
  // No selection is a success that holds an empty optional, so the outer result and the inner
  // optional are checked separately.
  auto none = profiles::load_selected_instance_settings();
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  inst.add("a", profiles_test::config_json("a"));
  ASSERT_TRUE(profiles::set_selected_profile("a"));
  auto empty = profiles::load_selected_instance_settings();
  ASSERT_TRUE(empty && *empty);
  EXPECT_EQ((*empty)->first, "a");
  // An instance whose settings were never updated still gives a record, with its fields unset.
  EXPECT_FALSE((*empty)->second.ram_mb);

  ASSERT_TRUE(profiles::update_profile_settings("a", json{{"ram_mb", 2048}}));
  // The record is read again on each call, so the update shows without selecting the instance
  // anew.
  EXPECT_EQ((*profiles::load_selected_instance_settings())->second.ram_mb, 2048u);
}

}  // namespace
