// Update and incompatibility checks of a content folder: the Modrinth lookups by hash, the
// offers built from them, and both commands merging Modrinth, CurseForge and the jar ranges,
// against the loopback Modrinth and API server.
#include "services/modrinth/content_checks.hpp"

#include <gtest/gtest.h>

#include "fakes/launcher_api_fake.hpp"
#include "fakes/modrinth_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/install/zip_builder.hpp"
#include "services/modrinth/curseforge_fingerprint.hpp"
#include "services/modrinth/test_instance.hpp"
#include "services/modrinth/updates.hpp"
#include "services/modrinth/version_lookup.hpp"

namespace {

namespace fs = std::filesystem;
namespace up = services::modrinth::updates;
using services::modrinth::types::ModrinthVersion;
using Json = nlohmann::json;

// Makes a version of project `proj` with two files, or with none. The primary file is put second
// and only it carries the sha1, so code that simply took the first file would offer `extra.jar`
// and fail the test.
ModrinthVersion version(std::string id, std::string name = "", std::string number = "",
                        std::optional<std::string> sha1 = std::nullopt, bool with_file = true) {
  ModrinthVersion v{.id = std::move(id),
                    .project_id = "proj",
                    .name = std::move(name),
                    .version_number = std::move(number),
                    .dependencies = {},
                    .files = {}};
  if (with_file) {
    v.files.push_back({.id = "f0",
                       .url = "http://x/extra.jar",
                       .filename = "extra.jar",
                       .primary = false,
                       .hashes = {}});
    v.files.push_back({.id = "f1",
                       .url = "http://x/main.jar",
                       .filename = "main.jar",
                       .primary = true,
                       .hashes = {.sha1 = sha1, .sha512 = std::nullopt}});
  }
  return v;
}

TEST(ModrinthOffers, BuildsOffersAndIncompatibleItemsFromTheMaps) {
  // The index leads from file name to hash, and both version maps are keyed by that hash. Each
  // file stands for one outcome, and h5 is in neither map, like a file Modrinth does not know.
  const services::modrinth::installed::InstalledIndex index = {{"same.jar", "h1"},
                                                               {"new.jar", "h2"},
                                                               {"nofiles.jar", "h3"},
                                                               {"gone.jar", "h4"},
                                                               {"unknown.jar", "h5"}};
  const up::EnabledMap enabled = {{"new.jar", false}};
  const up::VersionMap current = {{"h1", version("A", "", "1.0")},
                                  {"h2", version("B", "", "")},
                                  {"h3", version("C")},
                                  {"h4", version("D", "  ", "  ")}};
  // h1 keeps its id A although the number changed to 9.9, h2 moves from B to B2, h3 moves to C2
  // without files, and h4 has no entry.
  const up::VersionMap latest = {{"h1", version("A", "", "9.9")},
                                 {"h2", version("B2", " New Name ", "2.0", " ABC1 ")},
                                 {"h3", version("C2", "", "", std::nullopt, false)}};
  // An offer needs a current version, a latest version with another id, and a file to download.
  // Only h2 has all three. Ids decide and not version numbers, so 9.9 on the same id is no update.
  const auto offers = up::build_updates_for_batch(index, enabled, current, latest);
  ASSERT_EQ(offers.size(), 1u) << "same id: no offer; no files: no offer";
  EXPECT_EQ(offers[0].filename, "new.jar");
  EXPECT_FALSE(offers[0].enabled);
  EXPECT_EQ(offers[0].title, "New Name");
  EXPECT_EQ(offers[0].current_version_number, "B") << "an empty label reports the id";
  EXPECT_EQ(offers[0].latest_filename, "main.jar") << "the primary file is offered";
  // The hash arrives as ` ABC1 ` and is trimmed and put in lower case.
  EXPECT_EQ(offers[0].latest_sha1, "abc1");

  // An item is incompatible when its current version is known and no latest one exists for it.
  // That leaves h4; h3 has a latest version, and having no files does not make it incompatible.
  const auto items = up::build_incompatible_for_batch(index, enabled, current, latest);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].filename, "gone.jar");
  EXPECT_EQ(items[0].title, "proj") << "blank name and label show the project";
  // With no latest versions at all, every identified file counts, which is h1 to h4. The unknown
  // h5 is still left out.
  EXPECT_EQ(up::build_incompatible_for_batch(index, enabled, current, {}).size(), 4u);
  EXPECT_TRUE(up::build_updates_for_batch(index, enabled, {}, latest).empty());
}

class ContentChecks : public modrinth_test::InstanceWithServices {
 protected:
  ContentChecks() : InstanceWithServices("Fabric") {}
  // Publishes a version on the fake and gives it a name. The project id is built from that name,
  // so a result can be traced to its source: `zeta` belongs to `p-zeta`.
  Json mr_version(const std::string& version_id, const std::string& name, const std::string& file,
                  const std::string& bytes) {
    Json v = modrinth.publish(version_id, "p-" + name, file, bytes);
    v["name"] = name;
    return v;
  }
};

TEST_F(ContentChecks, LookupsGoInChunksOfNinetySixWithTheInstanceFilters) {
  // 97 files are one more than a chunk holds, which forces a second chunk with a single hash. The
  // contents differ so that the hashes do too.
  for (int i = 0; i < 97; ++i)
    fakes::write_file(mods / ("m" + std::to_string(i) + ".jar"), std::to_string(i));
  auto snapshot = up::collect_modrinth_version_maps(mods, "mods", "1.20.1", "fabric");
  ASSERT_TRUE(snapshot) << snapshot.error();
  EXPECT_EQ(snapshot->index.size(), 97u);
  const auto requests = modrinth.api_requests();
  ASSERT_EQ(requests.size(), 4u);
  // Each chunk is identified and checked for updates before the next begins, so the paths
  // alternate. The indexes below rely on this: 0 and 2 identify, 1 and 3 ask for updates.
  const char* paths[] = {"/v2/version_files", "/v2/version_files/update", "/v2/version_files",
                         "/v2/version_files/update"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(requests[i].path, paths[i]);
  EXPECT_EQ(Json::parse(requests[0].body).at("hashes").size(), 96u);
  EXPECT_EQ(Json::parse(requests[2].body).at("hashes").size(), 1u);
  // Identification sends empty filters, since an installed file has to be recognised even when it
  // was made for another game version or loader. The instance's filters belong to the update
  // request.
  const Json identify = Json::parse(requests[2].body);
  EXPECT_EQ(identify.at("loaders"), Json::array());
  EXPECT_EQ(identify.at("game_versions"), Json::array());
  const Json update = Json::parse(requests[3].body);
  EXPECT_EQ(update.at("loaders"), Json::array({"fabric"}));
  EXPECT_EQ(update.at("game_versions"), Json::array({"1.20.1"}));

  // Resource packs do not depend on a loader, so the same folder read under that category sends no
  // loader even though `fabric` is passed. The last request recorded is an update request.
  ASSERT_TRUE(up::collect_modrinth_version_maps(mods, "resourcepacks", "1.20.1", "fabric"));
  EXPECT_EQ(Json::parse(modrinth.api_requests().back().body).at("loaders"), Json::array());
  // Identification still answers here, but a failed update request fails the whole lookup instead
  // of giving a partial snapshot.
  modrinth.server.on("POST", "/v2/version_files/update", {fakes::Reply::status_only(404)});
  EXPECT_EQ(up::collect_modrinth_version_maps(mods, "mods", "1.20.1", "vanilla").error(),
            "проверка обновлений Modrinth: Modrinth HTTP 404 Not Found");
}

TEST_F(ContentChecks, UpdatesMergeModrinthBeforeCurseforgeSortedByTitle) {
  fakes::write_file(mods / "both.jar", "both");
  // The `.disabled` suffix is the on/off state of the file. It is cut from the reported name and
  // shows up as enabled being false.
  fakes::write_file(mods / "cf.jar.disabled", "cf");
  modrinth.know_file(fakes::sha1_hex("both"), mr_version("b1", "beta", "both.jar", "both"));
  modrinth.offer_update(fakes::sha1_hex("both"), mr_version("b2", "beta", "both-2.jar", "both2"));
  // File id 2 differs from the installed id 1, so CurseForge has an update to offer.
  const Json cf_latest = {{{"id", 2},
                           {"modId", 9},
                           {"displayName", "Alpha 2"},
                           {"fileName", "cf-2.jar"},
                           {"downloadUrl", "http://x/cf-2.jar"},
                           {"gameVersions", {"1.20.1"}}}};
  // Both files match on CurseForge, while Modrinth knows only `both.jar`. That file thus has an
  // offer from each service, and the merge must leave one.
  for (const char* bytes : {"both", "cf"})
    api.curseforge_match(
        up::curseforge_fingerprint(bytes),
        {{"id", up::curseforge_fingerprint(bytes)},
         {"file", {{"id", 1}, {"modId", 9}, {"fileName", "x.jar"}, {"gameVersions", {"1.20.1"}}}},
         {"latestFiles", cf_latest}});

  auto offers = up::check_profile_content_updates(id, "mods");
  ASSERT_TRUE(offers) << offers.error();
  ASSERT_EQ(offers->size(), 2u);
  EXPECT_EQ((*offers)[0].title, "Alpha 2");
  EXPECT_EQ((*offers)[0].filename, "cf.jar");
  EXPECT_FALSE((*offers)[0].enabled);
  EXPECT_EQ((*offers)[1].filename, "both.jar");
  EXPECT_EQ((*offers)[1].latest_version_id, "b2") << "the Modrinth offer wins";

  // Modrinth down: the CurseForge offers stay, with the right on/off state.
  modrinth.server.on("POST", "/v2/version_files", {fakes::Reply::dropped()});
  offers = up::check_profile_content_updates(id, "mods");
  ASSERT_TRUE(offers) << offers.error();
  ASSERT_EQ(offers->size(), 2u);
  // Both offers now bear the title `Alpha 2`, so the title no longer settles the order, and
  // `both.jar` still has to come before `cf.jar`.
  EXPECT_EQ((*offers)[0].filename, "both.jar");
  // The CurseForge file id written as a string, which shows that its offer took the place of the
  // Modrinth one.
  EXPECT_EQ((*offers)[0].latest_version_id, "2");
  EXPECT_EQ((*offers)[1].filename, "cf.jar");
  EXPECT_FALSE((*offers)[1].enabled);
}

TEST_F(ContentChecks, IncompatibleCombinesAllSourcesAndDropsUpdatedFiles) {
  fakes::write_file(mods / "mr.jar", "mr");
  fakes::write_file(mods / "mrcf.jar", "mrcf");
  // `~1.19` admits releases of 1.19 and no 1.20, so the jar's own metadata marks it as
  // incompatible without help from a service.
  fakes::write_file(
      mods / "old.jar",
      install_test::make_zip(
          {{"fabric.mod.json", R"({"name":"Old Mod","depends":{"minecraft":"~1.19"}})"}}));
  fakes::write_file(
      mods / "fine.jar",
      install_test::make_zip({{"fabric.mod.json", R"({"depends":{"minecraft":"1.20.x"}})"}}));
  // Every later version of its major fits a caret range.
  fakes::write_file(
      mods / "caret.jar",
      install_test::make_zip({{"fabric.mod.json", R"({"depends":{"minecraft":"^1.19.2"}})"}}));
  // No range can be read from this file and no service knows it. That is no proof of
  // incompatibility, so it is not listed, and it must not fail the check.
  fakes::write_file(mods / "plain.jar", "not a zip");
  modrinth.know_file(fakes::sha1_hex("mr"), mr_version("m1", "zeta", "mr.jar", "mr"));
  // Modrinth knows this file but has no update for it, which alone would list it as it does
  // `mr.jar`. The CurseForge match below offers file 2 for 1.20.1, and a file that can be updated
  // is taken off the list.
  modrinth.know_file(fakes::sha1_hex("mrcf"), mr_version("m2", "mrcf", "mrcf.jar", "mrcf"));
  api.curseforge_match(
      up::curseforge_fingerprint("mrcf"),
      {{"id", up::curseforge_fingerprint("mrcf")},
       {"file", {{"id", 1}, {"modId", 9}, {"fileName", "mrcf.jar"}, {"gameVersions", {"1.20.1"}}}},
       {"latestFiles",
        {{{"id", 2},
          {"modId", 9},
          {"fileName", "mrcf-2.jar"},
          {"downloadUrl", "http://x/2"},
          {"gameVersions", {"1.20.1"}}}}}});
  auto items = up::check_profile_incompatible_content(id, "mods");
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0].title, "Old Mod");
  EXPECT_EQ((*items)[0].filename, "old.jar");
  // An item found through the jar's range has no project behind it, so callers must expect the id
  // to be empty.
  EXPECT_FALSE((*items)[0].project_id);
  EXPECT_EQ((*items)[1].title, "zeta");
  EXPECT_EQ((*items)[1].project_id, "p-zeta");

  // Both services down: the jar results alone.
  modrinth.server.on("POST", "/v2/version_files", {fakes::Reply::dropped()});
  // Without the services nobody can identify `mr.jar`, so it drops out, and the command still
  // succeeds with what the jars say.
  api.server.on("POST", fakes::LauncherApiFake::CF_FINGERPRINTS_PATH, {fakes::Reply::dropped()});
  items = up::check_profile_incompatible_content(id, "mods");
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ((*items)[0].filename, "old.jar");
}

TEST_F(ContentChecks, RefusalsAndEmptyAnswers) {
  // An empty list is the right answer when there is no content, and the request check below proves
  // that it is reached without asking Modrinth.
  EXPECT_TRUE(up::check_profile_content_updates(id, "shaderpacks")->empty());
  EXPECT_TRUE(up::check_profile_incompatible_content(id, "resourcepacks")->empty());
  EXPECT_TRUE(modrinth.api_requests().empty());
  // The command passes on the category check's own message, so the two texts cannot drift apart.
  EXPECT_EQ(up::check_profile_content_updates(id, "Mods").error(),
            up::modrinth_category_from_profile_category("Mods").error());
  EXPECT_EQ(up::check_profile_content_updates("no-such-instance", "mods").error(),
            "config.json сборки не найден");
  // Blanks count as no version. This step stands last because it spoils the config that the calls
  // above read.
  auto config = Json::parse(fakes::read_file(dir / "config.json"));
  config["game_version"] = "  ";
  fakes::write_file(dir / "config.json", config.dump());
  EXPECT_EQ(up::check_profile_incompatible_content(id, "mods").error(),
            "В сборке не указана версия Minecraft.");
}

}  // namespace
