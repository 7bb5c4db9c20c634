// The Modrinth commands as the page calls them: arguments refused before any work, answers as
// JSON.
#include "commands/modrinth_commands.hpp"

#include <gtest/gtest.h>

#include "fakes/command_table_fixture.hpp"
#include "fakes/modrinth_fake.hpp"
#include "fakes/temp_dir.hpp"

namespace {

// Joins the Modrinth commands to a fake server whose request log shows whether a call got as far
// as the network.
class ModrinthCommands : public fakes::CommandTableFixture {
 protected:
  ModrinthCommands() : CommandTableFixture(commands::register_modrinth_commands) {}
  fakes::IsolatedHome home;
  fakes::ModrinthFake fake;
};

TEST_F(ModrinthCommands, ArgumentsAndAnswers) {
  for (const char* name :
       {"resolve_modrinth_required_dependencies", "download_modrinth_file",
        "download_modrinth_with_dependencies", "apply_profile_content_updates", "import_mrpack",
        "import_mrpack_as_new_profile", "download_modrinth_modpack_and_import"})
    ASSERT_NE(table.find(name), nullptr) << name;

  // The empty loader is accepted as present, so the error is about the absent `gameVersion` alone.
  auto missing =
      call("resolve_modrinth_required_dependencies", {{"versionId", "R"}, {"loader", ""}});
  EXPECT_EQ(missing.error(),
            "invalid args `gameVersion` for command `resolve_modrinth_required_dependencies`: "
            "command resolve_modrinth_required_dependencies missing required key gameVersion");
  // The braces build an array holding one object that has only a `filename`; the incomplete
  // element gets the whole `updates` argument refused.
  auto bad_update =
      call("apply_profile_content_updates",
           {{"profileId", "p"}, {"category", "mods"}, {"updates", {{{"filename", "a"}}}}});
  EXPECT_TRUE(bad_update.error().starts_with("invalid args `updates`")) << bad_update.error();
  // Holds only because nothing has been resolved yet: both refusals came before any request, so
  // this check must stay ahead of the calls below.
  EXPECT_EQ(fake.server.requests().size(), 0u);

  fake.publish("R", "pr", "r.jar", "r");
  auto resolved = call("resolve_modrinth_required_dependencies",
                       {{"versionId", "R"}, {"gameVersion", "1.20.1"}, {"loader", "fabric"}});
  ASSERT_TRUE(resolved) << resolved.error();
  // Comparing the compact text fixes the field names, their order and their types at once. The
  // hash is computed from the same content, "r", that was published above.
  EXPECT_EQ(json::dump_compact(*resolved),
            R"([{"versionId":"R","projectId":"pr","fileId":"file-R","url":")" +
                fake.server.url("/files/r.jar") + R"(","filename":"r.jar","sha1":")" +
                fakes::sha1_hex("r") + R"(","skipped":false}])");
  // An empty list of updates succeeds with a count of 0, even for the category `x`.
  EXPECT_EQ(json::dump_compact(*call(
                "apply_profile_content_updates",
                {{"profileId", "p"}, {"category", "x"}, {"updates", nlohmann::json::array()}})),
            "0");
  // A shader is downloaded without a profile: the null `profileId` is accepted, and success is a
  // null answer.
  auto shader = call("download_modrinth_file", {{"category", "shader"},
                                                {"url", fake.host_file("s.zip", "s")},
                                                {"filename", "s.zip"},
                                                {"profileId", nullptr}});
  ASSERT_TRUE(shader) << shader.error();
  EXPECT_TRUE(shader->is_null());
}

}  // namespace
