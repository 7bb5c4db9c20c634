/*
 * Checks how an instance's own settings.json is laid over the launcher's saved settings, both for
 * an id passed in and for a launch, which takes the id from selected_profile.json. The fixture
 * saves the launcher settings in an isolated home; the tests then write instance files there and
 * compare the result with that baseline. The system memory test at the end stands apart and needs
 * no fixture.
 */
#include "services/game/settings/effective.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/temp_dir.hpp"
#include "services/game/profiles/selected_profile.hpp"
#include "services/game/settings/store.hpp"

namespace {

namespace fs = std::filesystem;
using fakes::write_file;
using models::settings::Settings;
using services::game::profiles::effective_settings_for_launch;
using namespace services::game::settings;

class EffectiveSettings : public ::testing::Test {
 protected:
  // The 300 MB lies below the 512 MB minimum for instance values on purpose: a launcher value
  // passed through stays distinct from one that was raised.
  void SetUp() override {
    launcher.ram_mb = 300;
    launcher.resolution_width = 800;
    ASSERT_TRUE(save_settings_to_disk(launcher));
  }
  void instance_settings(const std::string& id, const std::string& text) const {
    write_file(home.launcher_dir() / "game" / "instances" / id / "settings.json", text);
  }
  fakes::IsolatedHome home;
  Settings launcher;
};

TEST_F(EffectiveSettings, NoInstanceGivesTheLauncherSettings) {
  // An instance with a real override exists, so a blank, unknown or path-like id that picked it up
  // would show as 2048.
  instance_settings("a", R"({"ram_mb": 2048})");
  for (const std::optional<std::string>& id :
       {std::optional<std::string>{}, std::optional<std::string>{""},
        std::optional<std::string>{"  \t"}, std::optional<std::string>{"missing"},
        std::optional<std::string>{"../a"}}) {
    SCOPED_TRACE(id.value_or("<none>"));
    EXPECT_EQ(effective_settings_for_profile(id), launcher);
  }
}

TEST_F(EffectiveSettings, InstanceValuesApplyWithAMinimumMemory) {
  struct Case {
    const char* overrides;
    std::uint32_t ram_mb;
  };
  // The minimum binds only a value the instance sets: 256 and 0 rise to 512, 2048 stays, and null
  // counts as unset, so 300 comes through unraised.
  const Case cases[] = {
      {R"({"ram_mb": 256})", 512},
      {R"({"ram_mb": 0})", 512},
      {R"({"ram_mb": 2048})", 2048},
      {R"({"ram_mb": null})", 300},  // the launcher's own value is used as stored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.overrides);
    instance_settings("a", c.overrides);
    EXPECT_EQ(effective_settings_for_profile("a").ram_mb, c.ram_mb);
  }

  instance_settings("a", R"({"resolution_height": 600, "show_console_on_launch": true,)"
                         R"( "check_game_processes": false, "jvm_args": "-Xss2M"})");
  // Comparing whole structs also proves that fields the instance leaves out, such as the 300 MB,
  // keep the launcher's values.
  Settings expected = launcher;
  expected.resolution_height = 600;
  expected.show_console_on_launch = true;
  expected.check_game_processes = false;
  EXPECT_EQ(effective_settings_for_profile("a"), expected);
}

TEST_F(EffectiveSettings, BrokenOrBackupOnlyInstanceSettingsChangeNothing) {
  // The number is quoted, so its type is wrong and the launcher's 300 stays in force.
  instance_settings("a", R"({"ram_mb": "2048"})");
  EXPECT_EQ(effective_settings_for_profile("a"), launcher);
  // A lone backup is not read in place of the instance's missing settings.json.
  write_file(home.launcher_dir() / "game" / "instances" / "b" / "settings.json.bak",
             R"({"ram_mb": 2048})");
  EXPECT_EQ(effective_settings_for_profile("b"), launcher);
}

TEST_F(EffectiveSettings, LaunchUsesTheSelectedInstance) {
  instance_settings("a", R"({"ram_mb": 3072})");
  // Nothing is selected yet, so the overrides of "a" must not apply.
  EXPECT_EQ(effective_settings_for_launch(), launcher);
  write_file(home.launcher_dir() / "selected_profile.json", "{\n  \"id\": \"a\"\n}");
  EXPECT_EQ(effective_settings_for_launch().ram_mb, 3072u);
  write_file(home.launcher_dir() / "selected_profile.json", R"({"id": "  "})");
  EXPECT_EQ(effective_settings_for_launch(), launcher);
}

TEST(SystemMemory, WholeGibibytesAtLeastOne) {
  constexpr std::uint64_t gib = 1ull << 30;
  // Part gibibytes are dropped (1.5 gives 1, 3.9 gives 3), but 512 MiB gives 1 instead of 0; zero
  // bytes is an error.
  EXPECT_EQ(*memory_gb_from_bytes(16 * gib), 16u);
  EXPECT_EQ(*memory_gb_from_bytes(gib + gib / 2), 1u);
  EXPECT_EQ(*memory_gb_from_bytes(3 * gib + gib * 9 / 10), 3u);
  EXPECT_EQ(*memory_gb_from_bytes(512ull << 20), 1u);
  EXPECT_EQ(memory_gb_from_bytes(0).error(), "Не удалось определить объём памяти системы");
  auto real = get_system_memory_gb();
  ASSERT_TRUE(real) << real.error();
  EXPECT_GE(*real, 1u);
}

}  // namespace
