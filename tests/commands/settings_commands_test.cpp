/*
 * Runs the settings commands against a home folder made for the test and checks both their answers
 * and what they leave on disk. Calls pass through the fixture's own `call`, which also checks the
 * kind of the command. Launcher-wide settings and those of an instance are set apart by giving
 * them different values, so an answer shows which level it came from.
 */
#include "commands/settings_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/command_table_fixture.hpp"
#include "fakes/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using fakes::read_file;
using fakes::write_file;

class SettingsCommands : public fakes::CommandTableFixture {
 protected:
  SettingsCommands() : CommandTableFixture(commands::register_settings_commands) {}

  // Hides the base fixture's `call`, so the tests below get the check of the kind without asking
  // for it. A name that is not registered skips the check and goes on to the base.
  commands::Result call(const std::string& name, nlohmann::json args = nlohmann::json::object()) {
    // No save of the settings runs beside another: each is answered in the window's thread or
    // in the order of the calls.
    if (const commands::Command* command = table.find(name)) {
      EXPECT_NE(command->kind, commands::Kind::async);
    }
    return CommandTableFixture::call(name, std::move(args));
  }

  fakes::IsolatedHome home;
};

TEST_F(SettingsCommands, SettingsRoundTripInDeclaredKeyOrder) {
  auto got = call("get_settings");
  ASSERT_TRUE(got) << got.error();
  // Compared as text, since the order of the keys is part of what is checked.
  EXPECT_TRUE(got->dump().starts_with(R"({"game_directory":null,"ram_mb":4096,)"));

  // The unknown key does not make the save fail, and the `ram_mb` beside it is stored.
  auto set = call("set_settings", {{"settings", {{"ram_mb", 8192}, {"unknown", "x"}}}});
  ASSERT_TRUE(set) << set.error();
  EXPECT_TRUE(set->is_null());
  EXPECT_EQ((*call("get_settings"))["ram_mb"], 8192);

  auto reset = call("reset_settings_to_default");
  ASSERT_TRUE(reset) << reset.error();
  EXPECT_EQ((*reset)["ram_mb"], 4096);
}

// The refused values are a negative number, a fraction, a null where a flag belongs, and a string
// in place of the object.
TEST_F(SettingsCommands, BadSettingsArgumentsAreRefusedAndNothingIsSaved) {
  auto missing = call("set_settings");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "invalid args `settings` for command `set_settings`: command set_settings missing "
            "required key settings");
  for (const nlohmann::json& bad :
       {nlohmann::json{{"ram_mb", -1}}, nlohmann::json{{"ram_mb", 1.5}},
        nlohmann::json{{"show_snapshots", nullptr}}, nlohmann::json("x")}) {
    SCOPED_TRACE(bad.dump());
    auto r = call("set_settings", {{"settings", bad}});
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("invalid args `settings` for command `set_settings`: "))
        << r.error();
  }
  // A refusal has to come before the write: even a file of defaults would fail this.
  EXPECT_FALSE(fs::exists(home.launcher_dir() / "settings.json"));
}

// The instance holds 1024 and the launcher default is 4096. A null, empty or blank id has to give
// 4096, while the id `a` gives 1024.
TEST_F(SettingsCommands, EffectiveSettingsWithoutAnInstanceAreTheLauncherSettings) {
  write_file(home.launcher_dir() / "game" / "instances" / "a" / "settings.json",
             R"({"ram_mb": 1024})");
  for (const nlohmann::json& args :
       {nlohmann::json::object(), nlohmann::json{{"profileId", nullptr}},
        nlohmann::json{{"profileId", ""}}, nlohmann::json{{"profileId", "  "}}}) {
    SCOPED_TRACE(args.dump());
    EXPECT_EQ((*call("get_effective_settings", args))["ram_mb"], 4096);
  }
  EXPECT_EQ((*call("get_effective_settings", {{"profileId", "a"}}))["ram_mb"], 1024);
  // An id of the wrong type is an error and is not treated as an absent one.
  EXPECT_FALSE(call("get_effective_settings", {{"profileId", 5}}));
}

TEST_F(SettingsCommands, JavaSettingsAtBothLevels) {
  ASSERT_TRUE(call("set_java_settings", {{"settings", {{"xmx", "6G"}}}}));
  auto wide = call("get_java_settings");
  ASSERT_TRUE(wide);
  // Only `xmx` was sent, so the other keys show the defaults that fill the gaps, in their fixed
  // order.
  EXPECT_EQ(wide->dump(), R"({"use_custom_jvm_args":false,"java_path":null,"xms":null,"xmx":"6G",)"
                          R"("jvm_args":null,"preset":"balanced","prefer_ipv6_network":false})");

  std::filesystem::create_directories(home.launcher_dir() / "game" / "instances" / "p");
  ASSERT_TRUE(call("set_profile_java_settings", {{"id", "p"}, {"settings", {{"xms", "2G"}}}}));
  EXPECT_EQ((*call("get_profile_java_settings", {{"id", "p"}}))["xms"], "2G");
  // Nothing was saved for `other`, so it answers with the launcher-wide `xmx` set at the start.
  EXPECT_EQ((*call("get_profile_java_settings", {{"id", "other"}}))["xmx"], "6G");

  auto no_id = call("get_profile_java_settings");
  ASSERT_FALSE(no_id);
  EXPECT_NE(no_id.error().find("missing required key id"), std::string::npos);
  auto bad = call("set_profile_java_settings",
                  {{"id", "p"}, {"settings", {{"use_custom_jvm_args", nullptr}}}});
  ASSERT_FALSE(bad);
  // The refused save left the earlier value in place.
  EXPECT_EQ((*call("get_profile_java_settings", {{"id", "p"}}))["xms"], "2G");
}

TEST_F(SettingsCommands, MemoryAndCache) {
  auto gb = call("get_system_memory_gb");
  ASSERT_TRUE(gb) << gb.error();
  // The amount depends on the machine, so only a lower bound can be checked.
  EXPECT_GE(gb->get<std::uint64_t>(), 1u);

  write_file(home.launcher_dir() / "cache" / "tmp" / "x", std::string(7, 'x'));
  EXPECT_EQ(*call("get_launcher_cache_size"), 7);
  auto cleared = call("clear_launcher_cache");
  ASSERT_TRUE(cleared) << cleared.error();
  // Zero kept files and bytes mean that nothing resisted deletion; the size asked for next
  // confirms it.
  EXPECT_EQ((*cleared)["keptFiles"], 0);
  EXPECT_EQ((*cleared)["keptBytes"], 0);
  EXPECT_EQ(*call("get_launcher_cache_size"), 0);
}

}  // namespace
