/*
 * Loads version details from a URL, from a local file or from a Fabric profile, then merges the
 * parent version into them. A fake server plays both the version manifest and the Fabric Maven,
 * and a temporary folder holds the installed versions. Loading leaves the parent's fields out; a
 * separate merge step fills them in place. The tests therefore check the detail before and after
 * that step, and also which ids are refused.
 */
#include "services/game/runtime/launch_prep/version_source.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "fakes/fake_server.hpp"
#include "fakes/temp_dir.hpp"
#include "json/record.hpp"

namespace {

namespace fs = std::filesystem;
using namespace services::game::runtime::launch_prep;
using nlohmann::json;
using services::game::version_types::ArgumentValue;

class VersionSource : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both addresses are read from the environment, so they must point at this test's server
    // before anything is loaded.
    setenv("QUARNEL_MOJANG_META_URL", server.base_url().c_str(), 1);
    setenv("QUARNEL_FABRIC_MAVEN_URL", server.url("/fabric").c_str(), 1);
    // Makes any wait between attempts return at once, so a failing request does not slow the
    // tests.
    fetch.sleep = [](std::chrono::milliseconds) {};
  }
  // Serves the two steps of a lookup: the manifest maps the id 1.20.1 to a URL, and that URL
  // returns the given version JSON. No other id is listed, so looking up a different one fails.
  void serve_vanilla(const json& vanilla) {
    server.on_get("/v/1.20.1.json", {fakes::Reply::ok(vanilla.dump())});
    server.on_get(
        "/mc/game/version_manifest_v2.json",
        {fakes::Reply::ok(json{{"versions", json::array({{{"id", "1.20.1"},
                                                          {"type", "release"},
                                                          {"url", server.url("/v/1.20.1.json")},
                                                          {"releaseTime", "2023"}}})}}
                              .dump())});
  }
  fakes::TempDir versions;
  fakes::FakeServer server;
  services::game::versions::Fetcher fetch;
};

// The parent in the Fabric test. Its values differ from the profile's, so each merged field shows
// which side it came from.
const json VANILLA = {
    {"mainClass", "net.minecraft.client.main.Main"},
    {"assets", "5"},
    {"assetIndex", {{"id", "5"}, {"url", "u"}}},
    {"javaVersion", {{"component", "java-runtime-gamma"}, {"majorVersion", 17}}},
    {"downloads", {{"client", {{"url", "c"}, {"size", 1}}}}},
    {"libraries", json::array({{{"name", "com.mojang:a:1"}}})},
    {"arguments", {{"game", json::array({"--vanilla"})}, {"jvm", json::array({"-Dv"})}}}};

TEST_F(VersionSource, UrlWinsOverTheLocalFileAndMissingVersionsAreNotInstalled) {
  fakes::write_file(versions / "x/x.json", R"({"mainClass": "local"})");
  server.on_get("/x.json", {fakes::Reply::ok(R"({"mainClass": "remote"})")});
  // The same id exists on disk with a different main class, so the value read shows which source
  // was used.
  auto remote = load_version_detail(fetch, versions.path(), "x", server.url("/x.json"));
  ASSERT_TRUE(remote.has_value()) << remote.error();
  EXPECT_EQ(remote->detail.mainClass, "remote");
  EXPECT_EQ(load_version_detail(fetch, versions.path(), "x", {})->detail.mainClass, "local");

  EXPECT_EQ(load_version_detail(fetch, versions.path(), "y", {}).error(), VERSION_NOT_INSTALLED);
  // An id that climbs out of the folder gets the same error as a version that is simply absent.
  EXPECT_EQ(load_version_detail(fetch, versions.path(), "../x", {}).error(), VERSION_NOT_INSTALLED);
  // Here the file exists but its JSON is cut short, which must be reported as a parse error and
  // not as a missing version.
  fakes::write_file(versions / "bad/bad.json", "{");
  EXPECT_TRUE(load_version_detail(fetch, versions.path(), "bad", {})
                  .error()
                  .starts_with("Ошибка разбора version.json: "));
}

TEST_F(VersionSource, AFabricProfileTakesItsLibrariesFromTheFabricMavenAndMergesVanilla) {
  // Has to come before loading as well as merging: the request count further down expects two
  // fetches of the vanilla JSON in all.
  serve_vanilla(VANILLA);
  fakes::write_file(
      versions / "fabric-loader-1-1.20.1/profile.json",
      json{
          {"id", "fabric-loader-1-1.20.1"},
          {"inheritsFrom", "1.20.1"},
          {"mainClass", "net.fabricmc.loader.impl.launch.knot.KnotClient"},
          {"arguments", {{"game", json::array({"--ignored"})}, {"jvm", json::array({"-Dfabric"})}}},
          {"libraries",
           json::array(
               {{{"name", "net.fabricmc:loader:1"}, {"url", "https://elsewhere/"}, {"size", 9}}})}}
          .dump());
  auto loaded = load_version_detail(fetch, versions.path(), "fabric-loader-1-1.20.1", {});
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_TRUE(loaded->fabric_profile);
  auto& d = loaded->detail;
  // Still empty at this point, because the asset index comes from the parent at the merge.
  EXPECT_FALSE(d.assetIndex.has_value());
  // The profile's "--ignored" is dropped, while its JVM argument is kept and appears after the
  // merge.
  EXPECT_TRUE(d.arguments.game.empty());
  ASSERT_EQ(d.libraries.size(), 2u);
  // The profile's own URL is replaced. The name net.fabricmc:loader:1 becomes the path
  // net/fabricmc/loader/1/loader-1.jar under the configured Maven address.
  EXPECT_EQ(d.libraries[0].downloads.artifact->url,
            server.url("/fabric/net/fabricmc/loader/1/loader-1.jar"));
  EXPECT_EQ(d.libraries[0].downloads.artifact->size, 9u);
  // The profile does not list this library; it is added with the parent's id, 1.20.1, as its
  // version.
  EXPECT_EQ(d.libraries[1].name, "net.fabricmc:intermediary:1.20.1");

  // Not installed locally: the parent comes through the manifest again.
  ASSERT_TRUE(merge_parent_version(fetch, versions.path(), d).has_value());
  EXPECT_EQ(server.count("GET", "/v/1.20.1.json"), 2u);
  EXPECT_EQ(d.mainClass, "net.fabricmc.loader.impl.launch.knot.KnotClient");
  // The parent's libraries go in front of the profile's, and the JVM arguments follow the same
  // order: "-Dv", then "-Dfabric".
  EXPECT_EQ(d.libraries.front().name, "com.mojang:a:1");
  EXPECT_EQ(d.arguments.jvm, (std::vector<ArgumentValue>{ArgumentValue::plain("-Dv"),
                                                         ArgumentValue::plain("-Dfabric")}));
  EXPECT_EQ(d.arguments.game, (std::vector<ArgumentValue>{ArgumentValue::plain("--vanilla")}));
  EXPECT_EQ(d.assetIndex->id, "5");
  EXPECT_EQ(d.javaVersion->majorVersion, 17);
}

TEST_F(VersionSource, ParentMergeRules) {
  // This parent is on disk, so the merge needs nothing from the server. Nearly every field is set
  // on both sides, to show which one wins.
  fakes::write_file(versions / "p/p.json",
                    json{{"mainClass", "parent"},
                         {"assets", "pa"},
                         {"assetIndex", {{"id", "pi"}, {"url", "u"}}},
                         {"javaVersion", {{"component", "c"}, {"majorVersion", 8}}},
                         {"downloads", {{"client", {{"url", "pc"}, {"size", 1}}}}},
                         {"minecraftArguments", "--parent"}}
                        .dump());
  auto child = json::parse(R"({"inheritsFrom": "p", "mainClass": "child", "assets": "ca",
      "assetIndex": {"id": "ci", "url": "u"}, "javaVersion": {"component": "k", "majorVersion": 21}})");
  // The leading :: selects the global json namespace, since plain json in this file means the
  // nlohmann type.
  auto detail = ::json::read<VersionDetail>(child.dump());
  ASSERT_TRUE(detail.has_value());
  ASSERT_TRUE(merge_parent_version(fetch, versions.path(), *detail).has_value());
  EXPECT_EQ(detail->mainClass, "child");
  EXPECT_EQ(detail->assets, "ca");
  EXPECT_EQ(detail->assetIndex->id, "pi");  // always the parent's
  EXPECT_EQ(detail->javaVersion->majorVersion, 21);
  // The child has no downloads, so the parent's are taken over.
  EXPECT_EQ(detail->downloads->client.url, "pc");
  // The parent's "--parent" is not handed down, even though the child has no such field of its
  // own.
  EXPECT_FALSE(detail->minecraftArguments.has_value());

  // A parent id that is not a plain name is never read from disk.
  fakes::write_file(versions.path().parent_path() / "evil.json", R"({"mainClass": "x"})");
  VersionDetail climbing;
  climbing.inheritsFrom = "../evil";
  // With the manifest available, the refusal comes from the id not being listed there and not from
  // an unreachable server.
  serve_vanilla(VANILLA);
  auto refused = merge_parent_version(fetch, versions.path(), climbing);
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("../evil"), std::string::npos) << refused.error();
}

}  // namespace
