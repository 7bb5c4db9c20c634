// Search, project page, file list, categories and versions of the CurseForge browser: the paths
// the proxy sees and how its answers are reshaped.
#include <gtest/gtest.h>

#include "fakes/curseforge_proxy_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "json/record.hpp"
#include "services/curseforge/catalog.hpp"
#include "services/curseforge/search.hpp"

namespace {

namespace cf = services::curseforge;
using fakes::CurseforgeProxyFake;
using Json = nlohmann::json;

// Builds a valid request whose optional parts are blank or unset, so its path carries just the
// fixed keys. A test can then change one field and attribute the difference in the path to it.
cf::SearchRequest cf_browse_search(std::string content_type = "mod") {
  return cf::SearchRequest{.content_type = std::move(content_type),
                           .search_filter = "",
                           .game_version = "",
                           .loader = "",
                           .index = 0,
                           .page_size = 20,
                           .sort_field = std::nullopt,
                           .category_id = std::nullopt};
}

// Stops right after "pageSize=" so that a row can append the number it expects, such as "1" or
// "50", followed by the remaining keys.
const std::string CF_BROWSE_SEARCH_BASE = "/mods/search?gameId=432&classId=6&index=0&pageSize=";

// Compares whole strings from search_path, so a key that should be left out, or one in a different
// position, fails the row as surely as a wrong value. No proxy is needed, because the path is
// built without sending anything.
TEST(CurseforgeSearch, QueryFollowsTheRulesForEachKey) {
  struct Case {
    const char* name;
    cf::SearchRequest request;
    std::string path;
  };
  // Applies the change to a fresh request, so rows cannot affect one another. The parameter is
  // auto because every lambda passed in has its own type.
  auto with = [](auto change) {
    cf::SearchRequest r = cf_browse_search();
    change(r);
    return r;
  };
  // Page sizes are clamped to 1 through 50, and sort fields 4 and 12 fall back to 6 while 11
  // passes. Filter text is percent-encoded byte by byte as UTF-8, so "м" becomes %D0%BC and "&"
  // becomes %26 instead of starting a new parameter. Category 0 counts as unset.
  const Case cases[] = {
      {"page 0 sends 1", with([](auto& r) { r.page_size = 0; }),
       CF_BROWSE_SEARCH_BASE + "1&sortField=6&sortOrder=desc"},
      {"page 500 sends 50", with([](auto& r) { r.page_size = 500; }),
       CF_BROWSE_SEARCH_BASE + "50&sortField=6&sortOrder=desc"},
      {"sort 4 sends 6", with([](auto& r) { r.sort_field = 4; }),
       CF_BROWSE_SEARCH_BASE + "20&sortField=6&sortOrder=desc"},
      {"sort 11 stays", with([](auto& r) { r.sort_field = 11; }),
       CF_BROWSE_SEARCH_BASE + "20&sortField=11&sortOrder=desc"},
      {"sort 12 sends 6", with([](auto& r) { r.sort_field = 12; }),
       CF_BROWSE_SEARCH_BASE + "20&sortField=6&sortOrder=desc"},
      {"blank filter", with([](auto& r) { r.search_filter = " \t "; }),
       CF_BROWSE_SEARCH_BASE + "20&sortField=6&sortOrder=desc"},
      {"two words", with([](auto& r) { r.search_filter = "sodium extra&"; }),
       CF_BROWSE_SEARCH_BASE + "20&sortField=6&sortOrder=desc&searchFilter=sodium%20extra%26"},
      {"cyrillic", with([](auto& r) { r.search_filter = "мод"; }),
       CF_BROWSE_SEARCH_BASE + "20&sortField=6&sortOrder=desc&searchFilter=%D0%BC%D0%BE%D0%B4"},
      {"category 0", with([](auto& r) { r.category_id = 0; }),
       CF_BROWSE_SEARCH_BASE + "20&sortField=6&sortOrder=desc"},
      {"capital loader", with([](auto& r) {
         // Loader names are matched by exact case. "Fabric" is not recognised, so the loader key
         // is dropped while the game version is still sent.
         r.loader = "Fabric";
         r.game_version = "1.20.1";
       }),
       CF_BROWSE_SEARCH_BASE + "20&sortField=6&sortOrder=desc&gameVersion=1.20.1"},
      {"loader without version", with([](auto& r) {
         // A version of one space counts as blank, and a loader is not sent without a version, so
         // both keys disappear.
         r.loader = "fabric";
         r.game_version = " ";
       }),
       CF_BROWSE_SEARCH_BASE + "20&sortField=6&sortOrder=desc"},
      {"resource pack ignores loader",
       [] {
         // The with helper starts from a mod request, so this row builds its own and calls the
         // lambda on the spot. Both loader and version are usable here, which shows that the
         // content type, sent as class 12, is what drops the loader.
         auto r = cf_browse_search("resourcepack");
         r.loader = "fabric";
         r.game_version = "1.20.1";
         return r;
       }(),
       "/mods/search?gameId=432&classId=12&index=0&pageSize=20&sortField=6&sortOrder=desc&"
       "gameVersion=1.20.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = cf::search_path(c.request);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, c.path);
  }
  // Content types are matched exactly, and the error repeats the refused text unchanged, even when
  // it is empty.
  for (const char* refused : {"Mod", "mods", ""}) {
    auto path = cf::search_path(cf_browse_search(refused));
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error(), "Неизвестный тип контента CurseForge: " + std::string(refused) +
                                ". Ожидается mod, resourcepack, shader или modpack.");
  }
}

TEST(CurseforgeSearch, HitsAndDetailsFromTheAnswer) {
  // Declared before the fake, so the isolated folder is destroyed after it.
  fakes::IsolatedHome home;
  CurseforgeProxyFake fake;
  const Json base = {
      {"slug", "s"}, {"name", "N"}, {"summary", "S"}, {"downloadCount", 5}, {"classId", 6}};
  Json a = base, b = base, c = base;
  // An empty author list gives "Unknown", and a null thumbnailUrl falls back to the logo's url,
  // "big".
  a["id"] = 1;
  a["authors"] = Json::array();
  a["logo"] = {{"thumbnailUrl", nullptr}, {"url", "big"}};
  b["id"] = 2;
  // An empty string is a value, not a gap: the first author's "" wins over "second", and the empty
  // thumbnailUrl below is kept instead of falling back to "big". The extra braces matter, because
  // nlohmann::json reads a list of pairs that start with a string as an object, and authors must
  // be an array of objects.
  b["authors"] = {{{"name", ""}}, {{"name", "second"}}};
  b["logo"] = {{"thumbnailUrl", ""}, {"url", "big"}};
  c["id"] = 3;
  c["authors"] = {{{"name", "me"}}};
  c["logo"] = nullptr;
  // Index 2 and page size 3 differ from the 0 and 20 of the request, which proves that the page
  // reports the answer's numbers. The absent totalCount becomes 0.
  fake.answer("/mods/search",
              {{"data", {a, b, c}}, {"pagination", {{"index", 2}, {"pageSize", 3}}}});
  auto page = cf::curseforge_search_mods(cf_browse_search());
  ASSERT_TRUE(page) << page.error();
  // Comparing the serialised text also pins the key order and the difference between null and an
  // empty string.
  EXPECT_EQ(
      ::json::to_document(*page).dump(),
      R"({"hits":[{"id":1,"slug":"s","name":"N","summary":"S","downloadCount":5,"thumbnailUrl":"big","author":"Unknown","classId":6},)"
      R"({"id":2,"slug":"s","name":"N","summary":"S","downloadCount":5,"thumbnailUrl":"","author":"","classId":6},)"
      R"({"id":3,"slug":"s","name":"N","summary":"S","downloadCount":5,"thumbnailUrl":null,"author":"me","classId":6}],)"
      R"("index":2,"pageSize":3,"totalCount":0})");

  Json mod = c;
  mod["description"] = "<p>d</p>";
  mod["links"] = {{"websiteUrl", "w"}, {"sourceUrl", nullptr}};
  // Both entries share id 9 and both are kept. The second has no iconUrl, which becomes null,
  // whereas the absent slug becomes an empty string.
  mod["categories"] = {{{"id", 9}, {"name", "Tech"}, {"iconUrl", "i"}},
                       {{"id", 9}, {"name", "Tech"}}};
  // One of the three survives. A blank url drops the first even though it has a thumbnail; a null
  // url lets the second use its thumbnail, trimmed from " a " to "a", with its title left
  // untrimmed; the third has neither.
  mod["screenshots"] = {{{"url", "  "}, {"thumbnailUrl", "t"}},
                        {{"url", nullptr}, {"thumbnailUrl", " a "}, {"title", " T "}},
                        {{"url", nullptr}, {"thumbnailUrl", nullptr}}};
  fake.answer("/mods/3", {{"data", mod}});
  auto details = cf::curseforge_get_mod(3);
  ASSERT_TRUE(details) << details.error();
  EXPECT_EQ(
      ::json::to_document(*details).dump(),
      R"({"id":3,"name":"N","summary":"S","description":"<p>d</p>","downloadCount":5,)"
      R"("thumbnailUrl":null,"author":"me","websiteUrl":"w","wikiUrl":null,"issuesUrl":null,)"
      R"("sourceUrl":null,"categories":[{"id":9,"name":"Tech","slug":"","iconUrl":"i"},)"
      R"({"id":9,"name":"Tech","slug":"","iconUrl":null}],"screenshots":[{"url":"a","title":" T "}]})");

  // Without a logo, links, description, categories or screenshots the project must still parse,
  // leaving the website unset.
  c.erase("logo");
  fake.answer("/mods/4", {{"data", c}});
  auto bare = cf::curseforge_get_mod(4);
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_FALSE(bare->website_url);
  fake.answer_status("/mods/404404", 404);
  EXPECT_EQ(cf::curseforge_get_mod(404404).error(), "CurseForge API вернул ошибку 404 Not Found");
}

TEST(CurseforgeCatalog, FileListPathsLoadersAndOrder) {
  // The version is trimmed before it is sent, and "forge" maps to loader type 1. The calls below
  // show that the loader is dropped when the version is empty, when its case differs, or when it
  // is "vanilla".
  EXPECT_EQ(cf::mod_files_path(238222, " 1.20.1 ", "forge"),
            "/mods/238222/files?pageSize=50&gameVersion=1.20.1&modLoaderType=1");
  EXPECT_EQ(cf::mod_files_path(238222, "", "fabric"), "/mods/238222/files?pageSize=50");
  EXPECT_EQ(cf::mod_files_path(1, "1.20", "Forge"), "/mods/1/files?pageSize=50&gameVersion=1.20");
  EXPECT_EQ(cf::mod_files_path(1, "1.20 Snapshot", "vanilla"),
            "/mods/1/files?pageSize=50&gameVersion=1.20%20Snapshot");

  // Matching ignores case, and "NeoForge" must not also count as "forge". A name can yield several
  // loaders, or none.
  const std::pair<const char*, std::vector<std::string>> names[] = {
      {"jei-1.20.1-forge-15.2.0.27.jar", {"forge"}},
      {"AppleSkin-NeoForge-1.21.jar", {"neoforge"}},
      {"mod-fabric-quilt.jar", {"fabric", "quilt"}},
      {"create-0.5.1.jar", {}}};
  for (const auto& [name, loaders] : names)
    EXPECT_EQ(cf::loaders_from_filename(name), loaders) << name;

  fakes::IsolatedHome home;
  CurseforgeProxyFake fake;
  // Dated one second before the newer file but placed ahead of it in the answer, so the expected
  // order can come only from sorting newest first.
  Json old =
      CurseforgeProxyFake::file_record(1, "old-fabric.jar", std::nullopt, "2024-05-01T23:59:59Z");
  // With an empty gameVersions, the versions are taken from sortableGameVersions, skipping the
  // entry whose version is null.
  old["gameVersions"] = Json::array();
  old["sortableGameVersions"] = {{{"gameVersion", "1.20.1"}}, {{"gameVersion", nullptr}}};
  Json newer = CurseforgeProxyFake::file_record(2, "new.jar", "u", "2024-05-02T00:00:00Z");
  newer["sortableGameVersions"] = {{{"gameVersion", "9"}}};
  Json twin = CurseforgeProxyFake::file_record(3, "twin.jar", std::nullopt, "2024-05-01T23:59:59Z");
  // An absent downloadUrl must read the same as no URL. The date equals that of file 1, so the
  // sort has to be stable to keep file 1 ahead of file 3.
  twin.erase("downloadUrl");
  fake.answer("/mods/7/files", {{"data", {old, newer, twin}}, {"pagination", {}}});
  auto files = cf::curseforge_get_mod_files(7, "", "");
  ASSERT_TRUE(files) << files.error();
  ASSERT_EQ(files->size(), 3u);
  EXPECT_EQ((*files)[0].id, 2u);
  EXPECT_EQ((*files)[0].game_versions, std::vector<std::string>{"1.20.1"}) << "given list kept";
  EXPECT_EQ((*files)[1].id, 1u);
  EXPECT_EQ((*files)[1].game_versions, std::vector<std::string>{"1.20.1"});
  EXPECT_EQ((*files)[1].loaders, std::vector<std::string>{"fabric"});
  EXPECT_EQ((*files)[2].id, 3u) << "equal dates keep the answer's order";
  EXPECT_FALSE((*files)[2].download_url);
  EXPECT_EQ(fake.proxy_targets(), std::vector<std::string>{"/mods/7/files?pageSize=50"});
}

TEST(CurseforgeCatalog, CategoriesAndReleaseVersions) {
  fakes::IsolatedHome home;
  CurseforgeProxyFake fake;
  // Asked for class 6, the list drops id 6 itself, id 51 marked as a class, the second entry with
  // id 52, and id 54, whose parent is 99 and class 12. Id 53 stays despite class 12 because it
  // names no parent, and id 55 stays because its parent is 6.
  fake.answer("/categories",
              {{"data",
                {{{"id", 6}, {"name", "Mods"}, {"classId", 6}},
                 {{"id", 50}, {"name", "gamma"}, {"classId", 6}, {"parentCategoryId", 6}},
                 {{"id", 51}, {"name", "Beta"}, {"classId", 6}, {"isClass", true}},
                 {{"id", 52}, {"name", "Beta"}, {"classId", 6}, {"isClass", false}},
                 {{"id", 52}, {"name", "beta"}, {"classId", 6}},
                 {{"id", 53}, {"name", "alpha"}, {"classId", 12}},
                 {{"id", 54}, {"name", "other"}, {"classId", 12}, {"parentCategoryId", 99}},
                 {{"id", 55}, {"name", "Zed"}, {"classId", 12}, {"parentCategoryId", 6}}}}});
  auto categories = cf::curseforge_list_categories("mod");
  ASSERT_TRUE(categories) << categories.error();
  std::vector<std::pair<std::uint32_t, std::string>> seen;
  for (const auto& c : *categories) seen.emplace_back(c.id, c.name);
  // The order ignores case: sorting by bytes would put "Beta" and "Zed" before "alpha". Of the two
  // entries with id 52, the first spelling is kept.
  EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, std::string>>{
                      {53, "alpha"}, {52, "Beta"}, {50, "gamma"}, {55, "Zed"}}));
  EXPECT_EQ(fake.proxy_targets(), std::vector<std::string>{"/categories?gameId=432&classId=6"});
  EXPECT_FALSE(cf::curseforge_list_categories("mods"));
  EXPECT_EQ(fake.proxy_targets().size(), 1u) << "nothing sent for an unknown type";

  // A release has two or three parts. Its first number may be 1, 20 or 26 here, while 2 and 19 are
  // refused. Leading zeros and an empty last part pass, but an empty first part does not, nor does
  // 99999999999, which exceeds 32 bits.
  for (const char* accepted : {"1.20.1", "1.8", "26.1", "20.0", "01.5", "1."})
    EXPECT_TRUE(cf::is_minecraft_release_version(accepted)) << accepted;
  for (const char* refused :
       {"19.1", "2.0", "1", "1.2.3.4", "1.20.1-pre1", "1.21 Snapshot", ".5", "99999999999.1", ""})
    EXPECT_FALSE(cf::is_minecraft_release_version(refused)) << refused;
  // The snapshot is filtered out, while the answer's order and the repeated 1.20.1 are kept, so
  // four entries become three.
  fake.answer("/minecraft/version", {{"data",
                                      {{{"versionString", "1.20.1"}},
                                       {{"versionString", "1.21 Snapshot"}},
                                       {{"versionString", "1.8"}},
                                       {{"versionString", "1.20.1"}}}}});
  auto versions = cf::curseforge_list_minecraft_versions();
  ASSERT_TRUE(versions) << versions.error();
  EXPECT_EQ(*versions, (std::vector<std::string>{"1.20.1", "1.8", "1.20.1"}));
}

}  // namespace
