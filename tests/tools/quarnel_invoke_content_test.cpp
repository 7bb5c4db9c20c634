// Content checks and item metadata through the real quarnel-invoke tool against the loopback
// Modrinth and API server: update offers from both services, the incompatible unknown jar, an
// applied offer, and the metadata answered from the cache once the services are gone.
#include <gtest/gtest.h>

#include <memory>

#include "fakes/launcher_api_fake.hpp"
#include "fakes/modrinth_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/install/zip_builder.hpp"
#include "services/modrinth/curseforge_fingerprint.hpp"
#include "tools/invoke_tool.hpp"

namespace {

namespace fs = std::filesystem;
using invoke_tool::invoke;
using Json = nlohmann::json;
using services::modrinth::updates::curseforge_fingerprint;

// Builds a match for the fingerprint of `bytes`: file 100 is the installed one and file 101 the
// newest. The id has to come from the same bytes as the jar on disk. The mod's own name is not
// part of it and is registered separately with `curseforge_mod`.
Json cf_match(const std::string& bytes, std::uint32_t mod_id, const std::string& file_name,
              const std::string& latest_name, const std::string& latest_url) {
  return {{"id", curseforge_fingerprint(bytes)},
          {"file",
           {{"id", 100},
            {"modId", mod_id},
            {"displayName", file_name},
            {"fileName", file_name},
            {"gameVersions", {"1.20.1", "Fabric"}}}},
          {"latestFiles",
           {{{"id", 101},
             {"modId", mod_id},
             {"displayName", latest_name},
             {"fileName", latest_name},
             {"downloadUrl", latest_url},
             {"gameVersions", {"1.20.1", "Fabric"}}}}}};
}

// Takes a copy, so the caller's answer keeps its icons for the later comparison. Erasing a key
// that an item lacks does nothing.
Json without_icons(Json items) {
  for (auto& item : items) item.erase("iconDataUri");
  return items;
}

TEST(QuarnelInvokeContent, OffersIncompatibleApplyAndCachedMetadata) {
  ASSERT_TRUE(fs::is_regular_file(invoke_tool::tool_path()));
  fakes::IsolatedHome home;
  // Held by pointer so that the test can stop both services halfway, while the instance and the
  // tool's cache in the isolated home live on.
  auto modrinth = std::make_unique<fakes::ModrinthFake>();
  auto api = std::make_unique<fakes::LauncherApiFake>();
  auto made =
      invoke("create_profile", {{"name", "Pack"}, {"gameVersion", "1.20.1"}, {"loader", "fabric"}});
  ASSERT_TRUE(made.ok) << made.output << made.errors;
  const std::string id = made.value["id"];
  const fs::path mods = fs::path(made.value["directory"].get<std::string>()) / "mods";
  // The contents matter more than the names here: the fakes know a jar by the SHA-1 or the
  // fingerprint of these few bytes, so a changed text has to change in the registrations below
  // too.
  fakes::write_file(mods / "mr.jar", "mr-1");
  fakes::write_file(mods / "cf.jar", "cf-1");
  fakes::write_file(mods / "both.jar", "both-1");
  // Neither service is told of this jar, so its title, icon and game range can come only from the
  // files inside it. The range ~1.19 leaves out the instance's 1.20.1.
  fakes::write_file(
      mods / "unknown.jar",
      install_test::make_zip({{"fabric.mod.json", R"({"name":"Old Thing","icon":"icon.png",)"
                                                  R"("depends":{"minecraft":"~1.19"}})"},
                              {"icon.png", "png"}}));

  // The old file's hash leads both to its own version and to the newer one on offer. The new
  // file's hash is registered as well, so each version can be looked up by its contents.
  for (const std::string name : {"mr", "both"}) {
    Json installed = modrinth->publish(name + "-1", "P-" + name, name + ".jar", name + "-1");
    Json latest = modrinth->publish(name + "-2", "P-" + name, name + "-2.jar", name + "-2");
    latest["name"] = name == "mr" ? "Modrinth Mod" : "Both Mod";
    modrinth->know_file(fakes::sha1_hex(name + "-1"), installed);
    modrinth->offer_update(fakes::sha1_hex(name + "-1"), latest);
    modrinth->know_file(fakes::sha1_hex(name + "-2"), latest);
  }
  modrinth->server.on_get(
      "/v2/projects",
      {fakes::Reply::ok(R"([{"id":"P-mr","title":"Modrinth Mod","icon_url":"http://i/mr.png"},)"
                        R"({"id":"P-both","title":"Both Mod"}])")});
  // The Modrinth fake also serves this CurseForge download, so it has to be running when the offer
  // is applied. The address given for both-cf.jar is never fetched, as that offer is not the one
  // applied.
  const std::string cf_url = modrinth->host_file("cf-2.jar", "cf-2");
  api->curseforge_match(curseforge_fingerprint("cf-1"),
                        cf_match("cf-1", 7, "cf.jar", "cf-2.jar", cf_url));
  api->curseforge_match(curseforge_fingerprint("both-1"),
                        cf_match("both-1", 8, "both.jar", "both-cf.jar", "http://x/both-cf.jar"));
  api->curseforge_mod(
      {{"id", 7}, {"name", "Curse Mod"}, {"logo", {{"thumbnailUrl", "http://i/7.png"}}}});
  api->curseforge_mod({{"id", 8}, {"name", "Both On Curse"}});

  const Json where = {{"profileId", id}, {"category", "mods"}};
  auto offers = invoke("check_profile_content_updates", where);
  ASSERT_TRUE(offers.ok) << offers.output << offers.errors;
  // Four jars give three offers: unknown.jar has none, and both.jar has a single one although both
  // services know it.
  ASSERT_EQ(offers.value.size(), 3u) << offers.value.dump();
  std::vector<std::string> titles, files;
  for (const auto& offer : offers.value) {
    titles.push_back(offer["title"]);
    files.push_back(offer["filename"]);
  }
  // The checks below and the applied offer pick their entries by position, so this order has to
  // hold: 0 is both.jar, 1 is mr.jar and 2 is cf.jar, titled by its newest file.
  EXPECT_EQ(titles, (std::vector<std::string>{"Both Mod", "Modrinth Mod", "cf-2.jar"}));
  EXPECT_EQ(offers.value[0]["latestVersionId"], "both-2") << "the Modrinth offer wins";
  EXPECT_EQ(offers.value[2]["projectId"], "7");
  EXPECT_EQ(offers.value[1]["latestSha1"], fakes::sha1_hex("mr-2"));

  auto incompatible = invoke("check_profile_incompatible_content", where);
  ASSERT_TRUE(incompatible.ok) << incompatible.output;
  EXPECT_EQ(incompatible.value,
            Json::parse(R"([{"filename":"unknown.jar","enabled":true,"title":"Old Thing"}])"));

  // Entry 2 is the CurseForge offer. It is sent back without its title, so the command has to
  // accept an update that lacks one.
  Json accepted = offers.value[2];
  accepted.erase("title");
  auto applied =
      invoke("apply_profile_content_updates",
             {{"profileId", id}, {"category", "mods"}, {"updates", Json::array({accepted})}});
  ASSERT_TRUE(applied.ok) << applied.output;
  // The answer is the number of updates applied. The new jar comes under its own file name, so the
  // old one has to be gone, or the mod would be there twice.
  EXPECT_EQ(applied.value, 1);
  EXPECT_FALSE(fs::exists(mods / "cf.jar"));
  EXPECT_EQ(fakes::read_file(mods / "cf-2.jar"), "cf-2");
  // The folder now holds the bytes "cf-2", which have another fingerprint. Without this match the
  // metadata call below could not link the new jar to mod 7.
  api->curseforge_match(curseforge_fingerprint("cf-2"),
                        cf_match("cf-2", 7, "cf-2.jar", "cf-2.jar", cf_url));

  // This call runs while both services answer and fills the cache that the second call depends on.
  auto first = invoke("resolve_profile_item_metadata", where);
  ASSERT_TRUE(first.ok) << first.output << first.errors;
  // Here cf-2.jar carries the mod's name, where the offer had the file's. A title read from the
  // jar itself comes without a source.
  const Json want = Json::parse(R"([
    {"filename":"both.jar","title":"Both Mod","source":"modrinth"},
    {"filename":"cf-2.jar","title":"Curse Mod","iconUrl":"http://i/7.png","source":"curseforge"},
    {"filename":"mr.jar","title":"Modrinth Mod","iconUrl":"http://i/mr.png","source":"modrinth"},
    {"filename":"unknown.jar","title":"Old Thing"}])");
  EXPECT_EQ(without_icons(first.value), want);
  // Entry 3 is unknown.jar, whose icon is the icon.png packed inside it. It is checked by its
  // prefix only, since the comparison above drops the field.
  EXPECT_TRUE(
      first.value[3]["iconDataUri"].get<std::string>().starts_with("data:image/png;base64,"));

  // The services stop; their addresses stay, so nothing can reach past the loopback.
  const std::string dead_modrinth = modrinth->server.base_url();
  const std::string dead_api = api->server.base_url();
  // The addresses have to be read before this, as the servers are gone once the pointers are
  // reset. The tool runs as a child process and inherits the variables set below.
  modrinth.reset();
  api.reset();
  setenv("QUARNEL_MODRINTH_API_URL", dead_modrinth.c_str(), 1);
  setenv("PLATFORM_API_BASE_URL", dead_api.c_str(), 1);
  auto second = invoke("resolve_profile_item_metadata", where);
  unsetenv("QUARNEL_MODRINTH_API_URL");
  unsetenv("PLATFORM_API_BASE_URL");
  ASSERT_TRUE(second.ok) << second.output << second.errors;
  // Compares the full answers, embedded icon included, so nothing may be lost or changed when the
  // services no longer respond.
  EXPECT_EQ(second.value, first.value);
  EXPECT_NE(second.errors.find("resolve_profile_item_metadata: Modrinth: "), std::string::npos)
      << "only the file known from its contents is asked again: " << second.errors;
}

}  // namespace
