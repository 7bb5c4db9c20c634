// The game-version commands as the page calls them: kinds, argument keys and answer shapes.
#include "commands/versions_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/command_table_fixture.hpp"
#include "fakes/fake_server.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/version_types/loader_meta.hpp"

namespace {

namespace fs = std::filesystem;
using fakes::Reply;
using fakes::write_file;

// Registers just the version commands and gives them a home of their own, so the versions a test
// finds are the ones it wrote there itself.
class VersionsCommands : public fakes::CommandTableFixture {
 protected:
  VersionsCommands() : CommandTableFixture(commands::register_versions_commands) {}

  // The folder the tests fill by hand to stand for installed versions; it has to match the place
  // where the commands look.
  fs::path versions_dir() const { return home.launcher_dir() / "game" / "versions"; }

  fakes::IsolatedHome home;
};

TEST_F(VersionsCommands, TwentyCommandsWithTheirKinds) {
  // The total guards against a command lost from this group or added to it, which the names below
  // would not show.
  EXPECT_EQ(table.size(), 20u);
  EXPECT_TRUE(table.registration_errors().empty());
  for (const char* async :
       {"check_version_files_integrity", "fetch_all_versions", "fetch_versions_for_loader",
        "fetch_vanilla_releases", "fetch_fabric_loaders", "fetch_quilt_loaders",
        "fetch_forge_versions", "fetch_forge_builds_for_game", "fetch_neoforge_versions",
        "fetch_neoforge_builds_for_game"})
    EXPECT_EQ(table.find(async)->kind, commands::Kind::async) << async;
}

TEST_F(VersionsCommands, ArgumentsAreReadUnderTheirKeys) {
  // Two of the three keys are present, so the error has to name the third. The keys are in camel
  // case, as the page sends them.
  EXPECT_EQ(
      call("fetch_versions_for_loader", {{"loader", "vanilla"}, {"showSnapshots", true}}).error(),
      "invalid args `showAlpha` for command `fetch_versions_for_loader`: command "
      "fetch_versions_for_loader missing required key showAlpha");
  // Here the arguments are complete and well typed, so the refusal comes from the command itself
  // and lacks the "invalid args" opening. It points the caller to the separate commands for Forge
  // and NeoForge.
  EXPECT_EQ(call("fetch_versions_for_loader",
                 {{"loader", "forge"}, {"showSnapshots", false}, {"showAlpha", false}})
                .error(),
            "Для загрузчика forge используйте fetch_forge_versions или fetch_neoforge_versions");
  // A number is not turned into text, even where its digits could pass for a version.
  EXPECT_TRUE(call("fetch_fabric_loaders", {{"gameVersion", 1}})
                  .error()
                  .starts_with("invalid args `gameVersion` for command `fetch_fabric_loaders`: "
                               "invalid type: integer `1`"));

  // The loader and the item are valid, so the scope alone causes the refusal. An unknown scope
  // must not fall back to one of the three known ones, because the command deletes files.
  auto scope = call("delete_minecraft_installation",
                    {{"loader", "vanilla"}, {"itemId", "1.20.1"}, {"scope", "everything"}});
  ASSERT_FALSE(scope);
  EXPECT_EQ(scope.error(),
            "invalid args `scope` for command `delete_minecraft_installation`: unknown variant "
            "`everything`, expected one of `game`, `loader`, `all`");
}

TEST_F(VersionsCommands, InstalledVersionsAndDetailsAnswerAsThePageExpects) {
  // A version counts as installed through its folder with a JSON file of the same name; an empty
  // object is enough for that.
  write_file(versions_dir() / "1.20.1" / "1.20.1.json", "{}");
  // Written with the service's own writer, so the file keeps the format that the commands read
  // back.
  write_file(versions_dir() / "fabric-loader-0.15.11-1.20.1" / "profile.json",
             services::game::version_types::write_fabric_profile(
                 {"fabric-loader-0.15.11-1.20.1", "1.20.1", "Main", {}, {}}));
  // A client jar alone is an installation stopped on the way.
  write_file(home.launcher_dir() / "game" / "1.21.jar", "");
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  // 1.21 has to be missing here, and it turns up in the unfinished list instead.
  EXPECT_EQ(*call("list_installed_versions"),
            (::json::Document{"1.20.1", "fabric-loader-0.15.11-1.20.1"}));
  EXPECT_EQ(call("list_unfinished_versions")->dump(), R"(["1.21"])");
  EXPECT_EQ(*call("get_game_root_dir"), (home.launcher_dir() / "game").string());
  // A null loader version asks for whichever Fabric profile fits the game version.
  EXPECT_EQ(*call("get_installed_fabric_profile_id",
                  {{"gameVersion", "1.20.1"}, {"loaderVersion", nullptr}}),
            "fabric-loader-0.15.11-1.20.1");
  // The loader version may also be left out altogether. Having no such profile is an answer of
  // null, not an error.
  EXPECT_TRUE(call("get_installed_quilt_profile_id", {{"gameVersion", "1.20.1"}})->is_null());
  EXPECT_EQ(call("list_installed_fabric_game_versions")->dump(), R"(["1.20.1"])");
  // The item is named by its game version, and the loader is found from that. The version 0.15.11
  // stands nowhere in the test's files except in the profile's id.
  EXPECT_EQ(
      call("get_version_install_details", {{"loader", "fabric"}, {"itemId", "1.20.1"}})->dump(),
      R"({"gameVersion":"1.20.1","hasGameFiles":true,"hasLoader":true,"loaderVersions":["0.15.11"],)"
      R"("profileIds":["fabric-loader-0.15.11-1.20.1"],"loaderVersionId":null})");

  auto removed = call("delete_minecraft_installation",
                      {{"loader", "fabric"}, {"itemId", "1.20.1"}, {"scope", "all"}});
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_TRUE(removed->is_null());
  // The request names the Fabric loader, but the scope `all` takes the game version with it: both
  // entries listed above are gone.
  EXPECT_EQ(call("list_installed_versions")->dump(), "[]");
}

TEST_F(VersionsCommands, CatalogueCommandsAnswerListsFromTheServices) {
  fakes::FakeServer server;
  // The services take their base address from the environment, so it has to be set before the
  // first call. The final 1 replaces a value that is already there, such as one set by an earlier
  // test in the same process.
  setenv("QUARNEL_FABRIC_META_URL", server.base_url().c_str(), 1);
  setenv("QUARNEL_MOJANG_META_URL", server.base_url().c_str(), 1);
  server.on_get("/v2/versions/loader/1.20.1",
                {Reply::ok(R"([{"loader": {"version": "0.15.11", "stable": true}}])")});
  server.on_get(
      "/mc/game/version_manifest_v2.json",
      {Reply::ok(
          R"({"versions": [{"id": "1.20.1", "type": "release", "url": "u", "releaseTime": "t"}]})")});
  // The answer is reshaped for the page: the nested `loader` object is flattened, and `stable:
  // true` becomes the channel "stable".
  EXPECT_EQ(call("fetch_fabric_loaders", {{"gameVersion", "1.20.1"}})->dump(),
            R"([{"version":"0.15.11","channel":"stable"}])");
  // The manifest's `type` and `releaseTime` come out as `version_type` and `release_time`.
  EXPECT_EQ(call("fetch_all_versions")->dump(),
            R"([{"id":"1.20.1","version_type":"release","url":"u","release_time":"t"}])");
  // The manifest served above lists this version with an address, yet the check fails: it needs a
  // local version.json or an address in the call.
  auto integrity =
      call("check_version_files_integrity", {{"versionId", "1.20.1"}, {"versionUrl", nullptr}});
  ASSERT_FALSE(integrity);
  EXPECT_EQ(integrity.error(),
            "Для проверки файлов не найден локальный version.json и не передан versionUrl.");
}

// The play screen's lists say while they retry: the page hears which list waits for another
// attempt and how long, before the command answers.
TEST_F(VersionsCommands, AListWhoseServiceIsRetriedSaysSoBeforeItAnswers) {
  fakes::FakeServer server;
  setenv("QUARNEL_MOJANG_META_URL", server.base_url().c_str(), 1);
  // The replies are given out in order, first the 503 and then the list, so the command succeeds
  // on its second attempt.
  server.on_get(
      "/mc/game/version_manifest_v2.json",
      {Reply::status_only(503, "busy"),
       Reply::ok(
           R"({"versions": [{"id": "1.20.1", "type": "release", "url": "u", "releaseTime": "t"}]})")});
  auto listed = call("fetch_versions_for_loader",
                     {{"loader", "vanilla"}, {"showSnapshots", false}, {"showAlpha", false}});
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->size(), 1u);
  auto retries = app.events_named("catalogue-retrying");
  // One failed attempt makes one event; the successful attempt adds none.
  ASSERT_EQ(retries.size(), 1u);
  EXPECT_EQ(retries[0].payload, R"({"catalogue":"vanilla","wait_ms":1000})");

  // A loader's builds for one game version, which a dialog waits for, say so under their own name.
  setenv("QUARNEL_FABRIC_META_URL", server.base_url().c_str(), 1);
  server.on_get("/v2/versions/loader/1.20.1",
                {Reply::status_only(503, "busy"),
                 Reply::ok(R"([{"loader": {"version": "0.15.11", "stable": true}}])")});
  auto loaders = call("fetch_fabric_loaders", {{"gameVersion", "1.20.1"}});
  ASSERT_TRUE(loaders) << loaders.error();
  retries = app.events_named("catalogue-retrying");
  // The recorded events add up over the test: the vanilla one is still at index 0, so the new one
  // is at index 1.
  ASSERT_EQ(retries.size(), 2u);
  EXPECT_EQ(retries[1].payload, R"({"catalogue":"fabric-loaders","wait_ms":1000})");
}

}  // namespace
