// Loader builds in the catalogue: Fabric, Quilt, Forge and NeoForge against loopback services.
#include "fixture.hpp"
#include "infra/api_base.hpp"
#include "json/record.hpp"
#include "services/game/versions/forge_catalogue.hpp"
#include "services/game/versions/loader_builds.hpp"
#include "services/game/versions/neoforge_catalogue.hpp"

namespace versions_test {
namespace {

using services::game::runtime::cancel_running_jobs;
using services::game::runtime::download_cancelled;
using services::game::version_types::ForgeVersionSummary;
using services::game::version_types::NeoForgeVersionSummary;

using LoaderCatalogue = CatalogueFixture;

TEST_F(LoaderCatalogue, FabricBuildsNewestFirstStableWinsATie) {
  // The service lists 0.16.0 twice with the same build number, once stable and once not. One entry
  // is to remain, with the stable channel. The last build has neither a number nor a stable field
  // and comes out as beta.
  server.on_get("/fabric/v2/versions/loader/1.20.1", {Reply::ok(R"([
    {"loader": {"version": "0.15.11", "build": 11, "stable": true}},
    {"loader": {"version": "0.16.0", "build": 12, "stable": false}},
    {"loader": {"version": "0.16.0", "build": 12, "stable": true}},
    {"loader": {"version": "0.9.1+build.205"}}
  ])")});
  auto r = versions::fetch_fabric_loaders(fetcher(), "1.20.1");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(compact(*r), R"([{"version":"0.16.0","channel":"stable"},)"
                         R"({"version":"0.15.11","channel":"stable"},)"
                         R"({"version":"0.9.1+build.205","channel":"beta"}])");

  // The JSON is well formed but has a number where an object belongs, so the error names the wrong
  // type and quotes the reply.
  server.on_get("/fabric/v2/versions/loader/1.20.2", {Reply::ok("[{\"loader\": 1}]")});
  auto broken = versions::fetch_fabric_loaders(fetcher(), "1.20.2");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("Ошибка разбора списка Fabric: invalid type: integer `1`"))
      << broken.error();
  EXPECT_TRUE(broken.error().ends_with(". Первые символы ответа: [{\"loader\": 1}]"))
      << broken.error();
}

TEST_F(LoaderCatalogue, QuiltBuildsByBuildNumberWithChannelsFromTheirText) {
  // The order follows the build number and not the version: 0.25.0 leads with build 9, ahead of
  // 0.26.0 with build 7. Its older entry, build 3, is dropped as a duplicate, and 0.1.0 without a
  // number goes last. No entry has a stable field, so the channel is read from the version text.
  server.on_get("/quilt/v3/versions/loader/1.20.1", {Reply::ok(R"([
    {"loader": {"version": "0.25.0", "build": 3}},
    {"loader": {"version": "0.26.0-beta.1", "build": 5}},
    {"loader": {"version": "0.26.0", "build": 7}},
    {"loader": {"version": "0.25.0", "build": 9}},
    {"loader": {"version": "0.1.0"}}
  ])")});
  auto r = versions::fetch_quilt_loaders(fetcher(), "1.20.1");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(compact(*r), R"([{"version":"0.25.0","channel":"stable"},)"
                         R"({"version":"0.26.0","channel":"stable"},)"
                         R"({"version":"0.26.0-beta.1","channel":"beta"},)"
                         R"({"version":"0.1.0","channel":"stable"}])");
}

TEST_F(LoaderCatalogue, LoaderBuildsDoNotClearAPendingCancel) {
  cancel_running_jobs();
  // The cancel is reported as a failed request, behind the prefix of the list that was asked for.
  EXPECT_EQ(versions::fetch_fabric_loaders(fetcher(), "1.20.1").error(),
            "Ошибка запроса списка Fabric: Загрузка отменена пользователем");
  EXPECT_EQ(versions::fetch_quilt_loaders(fetcher(), "1.20.1").error(),
            "Ошибка запроса списка Quilt: Загрузка отменена пользователем");
  // The cancel is noticed before anything is sent, and both calls leave it pending for whoever
  // looks next.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(download_cancelled());
}

TEST_F(LoaderCatalogue, ForgeVersionsShowTheRecommendedElseTheLatestBuild) {
  // A key is a game version and a channel. 1.7.10 has no channel and 1.12.2-beta has one that is
  // not used, so both are skipped and four game versions remain. 1.20.1 has two promoted builds,
  // of which the recommended 47.2.0 wins over the later 47.2.20.
  server.on_get(promotions_path, {Reply::ok(R"({"homepage": "h", "promos": {
    "1.20.1-recommended": "47.2.0", "1.20.1-latest": "47.2.20",
    "1.9.4-latest": "12.17.0.2317", "1.21-latest": "51.0.33", "1.20.6-recommended": "50.1.0",
    "1.7.10": "10.13.4", "1.12.2-beta": "14.23.5"}})")});
  auto r = versions::fetch_forge_versions(fetcher());
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 4u);
  // Game versions sort as text, larger first.
  EXPECT_EQ((*r)[0].mc_version, "1.9.4");
  EXPECT_EQ((*r)[1].mc_version, "1.21");
  EXPECT_EQ((*r)[2].mc_version, "1.20.6");
  // The id joins game version, loader name and build. The installer address is built on the
  // mirror, in a folder named after game version and build.
  EXPECT_EQ((*r)[3],
            (ForgeVersionSummary{"1.20.1-forge-47.2.0", "1.20.1", "47.2.0",
                                 server.url("/mirror/net/minecraftforge/forge/1.20.1-47.2.0/"
                                            "forge-1.20.1-47.2.0-installer.jar")}));

  // One value of the wrong type fails the whole document. The entry is not skipped, as a key with
  // an unknown channel is.
  server.on_get(promotions_path, {Reply::ok(R"({"promos": {"1.20.1-latest": 47}})")});
  EXPECT_TRUE(versions::fetch_forge_versions(fetcher()).error().starts_with(
      "Ошибка разбора Forge promotions JSON: invalid type: integer `47`, expected a string"));
  server.on_get(promotions_path, {Reply::status_only(403)});
  EXPECT_TRUE(versions::fetch_forge_versions(fetcher()).error().starts_with(
      "Ошибка загрузки Forge promotions: HTTP 403 Forbidden"));
}

// Four of the nine entries survive for 1.20.1. The repeated 47.2.0 counts once, the entry with a
// second game version behind its build is left out, and the one with nothing after the dash has no
// build to offer. 1.20.10 begins with the same characters as 1.20.1, so the dash has to be part of
// the match.
const std::vector<std::string> forge_builds{"1.20.1-47.1.10",
                                            "1.20.1-47.2.0",
                                            "1.20.1-47.2.20",
                                            "1.20.1-47.2.0",
                                            "1.20.1-47.3.0pre1",
                                            "1.20.1-48.0.0-1.20.1",
                                            "1.20.10-1.0",
                                            "1.7.10-10.13.4.1614-1.7.10",
                                            "1.20.1-"};

TEST_F(LoaderCatalogue, ForgeBuildsOfOneGameVersionWithPromotedChannels) {
  // Channels come from two sources. The promotions make 47.2.0 stable as recommended and 47.2.20
  // beta as latest, while 47.3.0pre1 is beta by its own text. 47.1.10 has neither and gets no
  // channel field.
  server.on_get(mirror_metadata_path, {Reply::ok(maven_metadata(forge_builds))});
  server.on_get(
      promotions_path,
      {Reply::ok(
          R"({"promos": {"1.20.1-latest": "47.2.20", "1.20.1-recommended": "47.2.0", "1.20-latest": "46.0.14"}})")});
  auto r = versions::fetch_forge_builds_for_game(fetcher(), "1.20.1", true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(compact(*r), R"([{"version":"47.3.0pre1","channel":"beta"},)"
                         R"({"version":"47.2.20","channel":"beta"},)"
                         R"({"version":"47.2.0","channel":"stable"},)"
                         R"({"version":"47.1.10"}])");
  // The last argument allows the official repository, but it is not asked when the mirror has
  // answered.
  EXPECT_EQ(server.count("GET", official_metadata_path), 0u);
}

TEST_F(LoaderCatalogue, ForgeBuildsStillAnswerWithoutPromotions) {
  server.on_get(mirror_metadata_path, {Reply::ok(maven_metadata(forge_builds))});
  server.on_get(promotions_path, {Reply::status_only(503)});
  auto r = versions::fetch_forge_builds_for_game(fetcher(), "1.20.1", true);
  ASSERT_TRUE(r) << r.error();
  // The builds are the same as with promotions. The two promoted ones lose their channel, and the
  // one read from the version text stays.
  EXPECT_EQ(compact(*r), R"([{"version":"47.3.0pre1","channel":"beta"},{"version":"47.2.20"},)"
                         R"({"version":"47.2.0"},{"version":"47.1.10"}])");
  // A 503 is tried again: one request and five retries. The fetcher records the waits between
  // them, so the test does not sit through them.
  EXPECT_EQ(server.count("GET", promotions_path), 6u);
}

TEST_F(LoaderCatalogue, ForgeMetadataFallsBackToTheOfficialRepositoryWhenAllowed) {
  server.on_get(mirror_metadata_path, {Reply::status_only(403, "mirror says no")});
  server.on_get(official_metadata_path, {Reply::ok(maven_metadata({"1.20.1-47.2.0"}))});
  // An empty promotions object is valid and leaves the build without a channel.
  server.on_get(promotions_path, {Reply::ok(R"({"promos": {}})")});
  auto official = versions::fetch_forge_builds_for_game(fetcher(), "1.20.1", true);
  ASSERT_TRUE(official) << official.error();
  EXPECT_EQ(compact(*official), R"([{"version":"47.2.0"}])");

  const std::string e1 =
      "HTTP 403 Forbidden для " + server.url(mirror_metadata_path) + ": mirror says no";
  auto off = versions::fetch_forge_builds_for_game(fetcher(), "1.20.1", false);
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error(), "Ошибка загрузки Forge metadata: " + e1);
  // Still the one request of the first call: with the fallback switched off, the official
  // repository is not touched.
  EXPECT_EQ(server.count("GET", official_metadata_path), 1u);

  // Replaces the good reply from above, so now both sources fail. The message must then give both
  // reasons, the mirror's first.
  server.on_get(official_metadata_path, {Reply::status_only(401, "official says no")});
  auto both = versions::fetch_forge_builds_for_game(fetcher(), "1.20.1", true);
  ASSERT_FALSE(both);
  EXPECT_EQ(both.error(), "Ошибка загрузки Forge metadata с зеркала: " + e1 +
                              "; официальный Maven: HTTP 401 Unauthorized для " +
                              server.url(official_metadata_path) + ": official says no");
}

// Fifteen entries, of which twelve survive: 0.25w14craftmine.3 and abc do not yield a game
// version, and 21.1.77 is listed twice.
const std::vector<std::string> neoforge_builds{
    "21.1.77",   "21.10.5",     "21.9.1",   "20.4.237-beta", "26.1.2.7", "0.25w14craftmine.3",
    "abc",       "21.1.77",     "21.1.209", "21.1.9",        "21.0.160", "26.1.0.4",
    "26.1.0.12", "21.1.1-beta", "21.0.167"};

TEST_F(LoaderCatalogue, NeoForgeVersionsWithTheirGameVersions) {
  server.on_get(neoforge_metadata_path, {Reply::ok(maven_metadata(neoforge_builds))});
  auto r = versions::fetch_neoforge_versions(fetcher());
  ASSERT_TRUE(r) << r.error();
  std::vector<std::string> ids;
  for (const auto& v : *r) ids.push_back(v.id);
  // Newest first by number; a first release is labelled by its manifest id (1.21, 26.1).
  EXPECT_EQ(
      ids,
      (std::vector<std::string>{
          "26.1.2-neoforge-26.1.2.7", "26.1-neoforge-26.1.0.12", "26.1-neoforge-26.1.0.4",
          "1.21.10-neoforge-21.10.5", "1.21.9-neoforge-21.9.1", "1.21.1-neoforge-21.1.209",
          "1.21.1-neoforge-21.1.77", "1.21.1-neoforge-21.1.9", "1.21.1-neoforge-21.1.1-beta",
          "1.21-neoforge-21.0.167", "1.21-neoforge-21.0.160", "1.20.4-neoforge-20.4.237-beta"}));
  // The id starts with the derived game version, but the installer path uses the build number
  // alone.
  EXPECT_EQ(
      (*r)[6],
      (NeoForgeVersionSummary{
          "1.21.1-neoforge-21.1.77", "1.21.1", "21.1.77",
          server.url(
              "/neo/releases/net/neoforged/neoforge/21.1.77/neoforge-21.1.77-installer.jar")}));

  // Each game version gets its own builds only.
  struct Case {
    const char* game;
    const char* builds;
  } cases[] = {
      {"1.21.1", R"([{"version":"21.1.209"},{"version":"21.1.77"},{"version":"21.1.9"},)"
                 R"({"version":"21.1.1-beta","channel":"beta"}])"},
      {"1.21", R"([{"version":"21.0.167"},{"version":"21.0.160"}])"},
      {"26.1", R"([{"version":"26.1.0.12"},{"version":"26.1.0.4"}])"},
      {"26.1.2", R"([{"version":"26.1.2.7"}])"},
  };
  // 1.21 must not bring in the builds of 1.21.1, nor 26.1 those of 26.1.2. A channel appears only
  // where the version text says beta.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game);
    auto builds = versions::fetch_neoforge_builds_for_game(fetcher(), c.game);
    ASSERT_TRUE(builds) << builds.error();
    EXPECT_EQ(compact(*builds), c.builds);
  }
}

TEST_F(LoaderCatalogue, NeoForgeMetadataComesThroughTheProxyWhenTheRepositoryFails) {
  server.on_get(neoforge_metadata_path, {Reply::status_only(403, "blocked")});
  server.on_get("/api/integrations/proxy/fetch", {Reply::ok(maven_metadata({"21.1.77"}))});
  auto r = versions::fetch_neoforge_builds_for_game(fetcher(), "1.21.1");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(compact(*r), R"([{"version":"21.1.77"}])");
  const auto requests = server.requests();
  // Exactly two requests: the 403 is not retried, and the proxy is asked next.
  ASSERT_EQ(requests.size(), 2u);
  // The repository address travels as a single query value, so it is percent-encoded as a whole.
  // Otherwise its own separators could be read as part of the proxy's address.
  EXPECT_EQ(requests[1].query,
            "url=" + infra::api_base::percent_encode(server.url(neoforge_metadata_path)));

  // With the proxy refusing too, the error joins both reasons in the order they were tried, and
  // the second names the full proxy address that was requested.
  server.on_get("/api/integrations/proxy/fetch", {Reply::status_only(401, "who")});
  auto both = versions::fetch_neoforge_versions(fetcher());
  ASSERT_FALSE(both);
  EXPECT_EQ(both.error(),
            "Ошибка загрузки NeoForge metadata: HTTP 403 Forbidden для " +
                server.url(neoforge_metadata_path) +
                ": blocked; через серверный прокси: HTTP 401 Unauthorized для " +
                infra::api_base::platform_proxy_fetch_url(server.url(neoforge_metadata_path)) +
                ": who");
}

}  // namespace
}  // namespace versions_test
