// The game-version lists of the catalogue against a loopback manifest and loader services.
#include "services/game/versions/game_versions.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "fixture.hpp"
#include "json/record.hpp"
#include "services/game/versions/manifest.hpp"

namespace versions_test {
namespace {

using services::game::runtime::cancel_running_jobs;
using services::game::runtime::download_cancelled;
using services::game::version_types::VersionSummary;

// Joins id and type, so one comparison covers membership, order and the type given to each
// version.
std::vector<std::string> ids_of(const std::vector<VersionSummary>& list) {
  std::vector<std::string> out;
  for (const auto& v : list) out.push_back(v.id + ":" + v.version_type);
  return out;
}

// Sets access and modification time to whole seconds. A failed ASSERT_EQ returns from this helper
// and does not stop the calling test.
void set_mtime(const std::filesystem::path& file, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

class GameVersions : public CatalogueFixture {
 protected:
  void SetUp() override {
    CatalogueFixture::SetUp();
    // The entries are not in time order, so a newest-first result has to come from sorting. 1.20
    // and 1.19.4 share a release time, which shows how ties are kept, and pending stands for a
    // type that the loader lists do not offer.
    serve_manifest({{"1.20.1", "release", "2023-06-12T13:25:51+00:00"},
                    {"23w31a", "snapshot", "2023-08-01T12:00:00+00:00"},
                    {"1.20", "release", "2023-06-02T08:36:17+00:00"},
                    {"b1.7.3", "old_beta", "2011-07-07T22:00:00+00:00"},
                    {"rd-132211", "old_alpha", "2009-05-13T20:11:00+00:00"},
                    {"1.21-pending", "pending", "2024-06-01T00:00:00+00:00"},
                    {"1.19.4", "release", "2023-06-02T08:36:17+00:00"}});
  }

  // A custom version folder under versions with its JSON at the given time.
  void add_version_folder(const std::string& id, bool marked, time_t mtime) {
    const auto folder = versions_dir() / id;
    fakes::write_file(folder / (id + ".json"), "{}");
    if (marked) fakes::write_file(folder / ".custom", id);
    // Has to come last, because writing the file would set its time anew. The listing reports this
    // time as the custom version's release time.
    set_mtime(folder / (id + ".json"), mtime);
  }
};

TEST_F(GameVersions, AllVersionsNewestFirst) {
  auto all = versions::load_all_versions(fetcher());
  ASSERT_TRUE(all) << all.error();
  // Equal release times keep the manifest's order.
  EXPECT_EQ(ids_of(*all),
            (std::vector<std::string>{"1.21-pending:pending", "23w31a:snapshot", "1.20.1:release",
                                      "1.20:release", "1.19.4:release", "b1.7.3:old_beta",
                                      "rd-132211:old_alpha"}));
  // 1.20.1 has the third newest time, hence index 2. The URL and the release time are passed on
  // exactly as the manifest gives them.
  EXPECT_EQ((*all)[2], (VersionSummary{"1.20.1", "release", server.url("/v/1.20.1.json"),
                                       "2023-06-12T13:25:51+00:00"}));

  // Keeps the order of the full list but drops the types other than release.
  auto releases = versions::fetch_vanilla_releases(fetcher());
  ASSERT_TRUE(releases) << releases.error();
  EXPECT_EQ(ids_of(*releases),
            (std::vector<std::string>{"1.20.1:release", "1.20:release", "1.19.4:release"}));
}

TEST_F(GameVersions, ManifestFailuresNameTheirStep) {
  server.on_get(manifest_path, {Reply::status_only(403, "no")});
  auto denied = versions::load_all_versions(fetcher());
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error(), "Ошибка загрузки манифеста версий: HTTP 403 Forbidden для " +
                                server.url(manifest_path) + ": no");

  // The head of the response is counted in characters, not bytes.
  const std::string page = "<html>" + [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "я";
    return s;
  }();
  // The status is 200, so the download step succeeds and the failure belongs to parsing, which has
  // a message of its own.
  server.on_get(manifest_path, {Reply::ok(page)});
  auto broken = versions::load_all_versions(fetcher());
  ASSERT_FALSE(broken);
  // The quoted head is 200 characters: the 6 of the tag and 194 letters. Each letter takes two
  // bytes in UTF-8, so the cut falls at byte 6 + 388 = 394. Cutting at 200 bytes would quote fewer
  // letters.
  const std::string head = page.substr(0, 6 + 194 * 2);
  EXPECT_TRUE(broken.error().starts_with("Ошибка разбора манифеста версий: ")) << broken.error();
  EXPECT_TRUE(broken.error().ends_with(". Первые символы ответа: " + head)) << broken.error();
}

TEST_F(GameVersions, ForgeFamilyIsSentElsewhereWithoutAnyRequest) {
  cancel_running_jobs();
  // The two spellings differ in case, so the name is matched without regard to it, while the
  // message repeats it as it was passed.
  for (const char* loader : {"Forge", "NEOFORGE"}) {
    auto r = versions::fetch_versions_for_loader(fetcher(), loader, true, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), std::string("Для загрузчика ") + loader +
                             " используйте fetch_forge_versions или fetch_neoforge_versions");
  }
  EXPECT_TRUE(server.requests().empty());
  // The cancel set at the start is still pending: the refusal comes before any step that could
  // clear it.
  EXPECT_TRUE(download_cancelled());
}

TEST_F(GameVersions, VanillaListFiltersTypesAndJoinsCustomVersions) {
  add_version_folder("MyPack", false, 1700000000);     // not a Mojang id: custom without a marker
  add_version_folder("23w31a", true, 1700000001);      // hidden snapshot, marked: listed as custom
  add_version_folder("1.20.1", true, 1700000002);      // marked, but visible: left out
  add_version_folder("1.20", false, 1700000003);       // an installed Mojang version
  add_version_folder("1.20.1-forge-47.2.0", true, 1);  // loader-like names are never custom
  fakes::write_file(versions_dir() / "Untimed" / "Untimed.json", "{}");
  set_mtime(versions_dir() / "Untimed" / "Untimed.json", -5);  // before 1970: no release time

  // With both flags off, releases are what remains of the manifest. The snapshot is then not
  // listed as such, which leaves room for the marked folder of the same id.
  auto r = versions::fetch_versions_for_loader(fetcher(), "Vanilla", false, false);
  ASSERT_TRUE(r) << r.error();
  // Custom versions follow the manifest's, newest first: 1700000001, then 1700000000, then the one
  // without a time.
  EXPECT_EQ(ids_of(*r),
            (std::vector<std::string>{"1.20.1:release", "1.20:release", "1.19.4:release",
                                      "23w31a:custom", "MyPack:custom", "Untimed:custom"}));
  // The release time of a custom version is its JSON's modification time in seconds, written as
  // text. It has no URL, since nothing is downloaded for it.
  EXPECT_EQ(r->at(4), (VersionSummary{"MyPack", "custom", "", "1700000000"}));
  EXPECT_EQ(r->at(5).release_time, "");

  auto everything = versions::fetch_versions_for_loader(fetcher(), "vanilla", true, true);
  ASSERT_TRUE(everything) << everything.error();
  const auto all_ids = ids_of(*everything);
  // With both flags on, 23w31a is visible as a snapshot, so its marked folder adds no second entry
  // under the same id.
  EXPECT_EQ(std::count(all_ids.begin(), all_ids.end(), "23w31a:snapshot"), 1);
  EXPECT_EQ(std::count(all_ids.begin(), all_ids.end(), "23w31a:custom"), 0);
  EXPECT_EQ(std::count(all_ids.begin(), all_ids.end(), "b1.7.3:old_beta"), 1);
  // A type the filter does not know stays out even with both flags on, although load_all_versions
  // returns it.
  EXPECT_EQ(std::count(all_ids.begin(), all_ids.end(), "1.21-pending:pending"), 0);
}

TEST_F(GameVersions, LoaderListsKeepWhatTheServiceSupports) {
  add_version_folder("MyPack", true, 1700000000);
  // The result is what the service and the manifest have in common. MyPack is offered by the
  // service and lies on disk but is not in the manifest, so it is dropped. The type comes from the
  // manifest and not from the stable field: 1.19.4 has no such field and is still a release.
  server.on_get(
      "/fabric/v2/versions/game",
      {Reply::ok(R"([{"version": "23w31a", "stable": false}, {"version": "1.20.1", "stable": true},
                              {"version": "1.19.4"}, {"version": "MyPack"}])")});
  auto fabric = versions::fetch_versions_for_loader(fetcher(), "fabric", true, false);
  ASSERT_TRUE(fabric) << fabric.error();
  EXPECT_EQ(ids_of(*fabric),
            (std::vector<std::string>{"23w31a:snapshot", "1.20.1:release", "1.19.4:release"}));

  server.on_get("/quilt/v3/versions/game", {Reply::ok(R"([{"stable": true}])")});
  auto broken = versions::fetch_versions_for_loader(fetcher(), "Quilt", true, false);
  // The message has the loader in lower case although Quilt was passed. Column 16 is the last
  // letter of true, the end of the final value before the object closes without a version.
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(),
            "Ошибка разбора списка версий для quilt: missing field `version` at "
            "line 1 column 16. Первые символы: [{\"stable\": true}]");

  server.on_get("/quilt/v3/versions/game", {Reply::status_only(401, "key")});
  auto refused = versions::fetch_versions_for_loader(fetcher(), "quilt", true, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Ошибка загрузки списка версий для quilt: HTTP 401 Unauthorized для " +
                                 server.url("/quilt/v3/versions/game") + ": key");
}

TEST_F(GameVersions, UnknownLoaderIsToldAfterTheManifest) {
  auto r = versions::fetch_versions_for_loader(fetcher(), "OptiFine", false, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Неизвестный загрузчик: OptiFine");
  // Unlike the Forge names, an unknown loader is refused after the manifest has been fetched, so
  // one request is expected here.
  EXPECT_EQ(server.count("GET", manifest_path), 1u);
}

TEST_F(GameVersions, ResolvesManifestIdsAndTheirUrls) {
  // Takes the place of the list that SetUp registered. The release times are plain letters, enough
  // to give 26.1.1 a greater time than 26.1.2.
  serve_manifest(
      {{"26.1.1", "release", "b"}, {"26.1.2", "release", "a"}, {"1.20.1", "release", "c"}});
  auto exact = versions::resolve_mojang_version(fetcher(), "1.20.1");
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_EQ(exact->id, "1.20.1");
  EXPECT_EQ(exact->url, server.url("/v/1.20.1.json"));

  // 26.1.4 is not listed, so a version of the same 26.1 line answers. That is 26.1.2, although
  // 26.1.1 stands first in the list and has the greater release time.
  auto line = versions::resolve_mojang_version(fetcher(), "26.1.4");
  ASSERT_TRUE(line) << line.error();
  EXPECT_EQ(line->id, "26.1.2");
  EXPECT_EQ(*versions::get_mojang_version_url(fetcher(), "26.1.4"), server.url("/v/26.1.2.json"));

  EXPECT_EQ(versions::get_mojang_version_url(fetcher(), "1.20.9").error(),
            "Версия 1.20.9 не найдена в манифесте Mojang");

  // Column 14 is the digit 5 itself, where a list should begin.
  server.on_get(manifest_path, {Reply::ok("{\"versions\": 5}")});
  EXPECT_EQ(versions::resolve_mojang_version(fetcher(), "1.20.1").error(),
            "Ошибка разбора манифеста: invalid type: integer `5`, expected a sequence at line 1 "
            "column 14");

  // A cancel of the job ends it.
  cancel_running_jobs();
  EXPECT_EQ(versions::resolve_mojang_version(fetcher(), "1.20.1").error(),
            "Ошибка запроса манифеста: Загрузка отменена пользователем");
}

}  // namespace
}  // namespace versions_test
