// Item metadata: what the archive reader takes out of content files, the cache file, and whole
// runs against the loopback Modrinth and API server, with and without them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "fakes/launcher_api_fake.hpp"
#include "fakes/modrinth_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/base64.hpp"
#include "services/game/install/zip_builder.hpp"
#include "services/modrinth/content_metadata/archive.hpp"
#include "services/modrinth/content_metadata/cache.hpp"
#include "services/modrinth/content_metadata/resolve.hpp"
#include "services/modrinth/curseforge_fingerprint.hpp"
#include "services/modrinth/test_instance.hpp"

namespace {

namespace fs = std::filesystem;
namespace cm = services::modrinth::content_metadata;
using Json = nlohmann::json;
using install_test::make_zip;

// The data URI expected for a PNG icon; the bytes are only encoded, so one letter serves as an
// image.
std::string png(const std::string& bytes) {
  return "data:image/png;base64," + infra::base64::encode(bytes);
}

// Title and icon are gathered separately: a name once found is kept while the search for an icon
// goes on. For `resourcepacks` a `pack.png` ends the search before the mod descriptors are read,
// which is why the first case has no title although its `fabric.mod.json` holds one. Mods start
// with the descriptors and fall back to an icon under assets, `logo.png` or `icon.png`.
TEST(ItemMetadataArchive, TakesTheFirstSourceThatYields) {
  struct Case {
    const char* name;
    std::vector<install_test::ZipEntry> entries;
    const char* category;
    std::optional<std::string> title;
    std::optional<std::string> icon;
  };
  const std::string fabric_named = R"({"name":" Sodium ","icon":"assets/sodium/icon.png"})";
  // Some rows turn on small things. An icon given as an object of sizes is no path, so the search
  // moves on. A backslash path has to find the entry stored with slashes. The large logo is (4 <<
  // 20) + 1 = 4194305 bytes, one past 4 MiB, and is skipped like the empty one, not cut down.
  const Case cases[] = {
      {"pack icon first for packs",
       {{"pack.png", "P"}, {"fabric.mod.json", fabric_named}, {"assets/sodium/icon.png", "S"}},
       "resourcepacks",
       std::nullopt,
       png("P")},
      {"mods ignore pack.png",
       {{"pack.png", "P"}, {"fabric.mod.json", fabric_named}, {"assets/sodium/icon.png", "S"}},
       "mods",
       "Sodium",
       png("S")},
      {"singular category ignores pack.png",
       {{"pack.png", "P"}},
       "resourcepack",
       std::nullopt,
       std::nullopt},
      {"backslash icon path",
       {{"fabric.mod.json", R"({"name":"M","icon":"assets\\m\\icon.png"})"},
        {"assets/m/icon.png", "I"}},
       "mods",
       "M",
       png("I")},
      {"jpeg by extension",
       {{"fabric.mod.json", R"({"icon":"icon.JPG"})"}, {"icon.JPG", "J"}},
       "mods",
       std::nullopt,
       "data:image/jpeg;base64," + infra::base64::encode("J")},
      {"named, no icon: assets icon",
       {{"fabric.mod.json", R"({"name":"N","icon":{"16":"x"}})"}, {"assets/n/icon.png", "A"}},
       "mods",
       "N",
       png("A")},
      {"name kept with logo.png",
       {{"fabric.mod.json", R"({"name":"N"})"}, {"logo.png", "L"}},
       "mods",
       "N",
       png("L")},
      {"name without an icon", {{"fabric.mod.json", R"({"name":"N"})"}}, "mods", "N", std::nullopt},
      {"forge displayName without an icon",
       {{"META-INF/mods.toml",
         "modLoader=\"javafml\"\n[[mods]]\nmodId=\"create\"\ndisplayName=\"Create\"\n"}},
       "mods",
       "Create",
       std::nullopt},
      {"neoforge displayName with a logo",
       {{"META-INF/neoforge.mods.toml", "[[mods]]\nmodId=\"jei\"\ndisplayName = 'Just Enough'\n"},
        {"logo.png", "L"}},
       "mods",
       "Just Enough",
       png("L")},
      {"fabric name before a toml one",
       {{"fabric.mod.json", R"({"name":"Fabric side"})"},
        {"META-INF/mods.toml", "displayName=\"Forge side\"\n"}},
       "mods",
       "Fabric side",
       std::nullopt},
      {"empty logo goes on", {{"logo.png", ""}, {"icon.png", "C"}}, "mods", std::nullopt, png("C")},
      {"icon over the bound is absent",
       {{"logo.png", std::string((4 << 20) + 1, 'x')}, {"icon.png", "C"}},
       "mods",
       std::nullopt,
       png("C")},
  };
  fakes::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::write_file(dir / "item.jar", make_zip(c.entries));
    const auto found = cm::extract_metadata_from_file(dir / "item.jar", c.category);
    EXPECT_EQ(found.title, c.title);
    EXPECT_EQ(found.icon_data_uri, c.icon);
  }
  fakes::write_file(dir / "text.jar", "plain text");
  EXPECT_FALSE(cm::extract_metadata_from_file(dir / "text.jar", "mods").icon_data_uri);
  // A ZIP cut short inside its first entry: nothing, and no crash.
  const std::string whole =
      make_zip({{"fabric.mod.json", R"({"name":"N","icon":"i.png"})"}, {"i.png", "I"}});
  // A local ZIP header takes 30 bytes and the name `fabric.mod.json` 15 more, so 60 bytes end
  // beyond them. The central directory, which stands at the end of an archive, is lost.
  fakes::write_file(dir / "cut.jar", whole.substr(0, 60));
  EXPECT_FALSE(cm::extract_metadata_from_file(dir / "cut.jar", "mods").icon_data_uri);
}

TEST(ItemMetadataCache, ReadsLenientlyAndWritesWithoutNulls) {
  fakes::TempDir dir;
  const fs::path path = cm::metadata_cache_path(dir.path(), "mods");
  EXPECT_EQ(path, dir.path() / ".launcher/item-metadata/mods.json");
  EXPECT_TRUE(cm::load_cache(path).empty());
  fs::create_directories(path.parent_path());
  // One bad entry discards the whole cache: here the entries key is missing, an entry lacks sha1,
  // a key is repeated, or the text is not JSON. The reader reports no error, just an empty map,
  // the same as for a file that does not exist.
  for (const char* broken : {"{}", R"({"entries":{"a":{"title":"x"}}})",
                             R"({"entries":{"a":{"sha1":"1","sha1":"2"}}})", "not json"}) {
    fakes::write_file(path, broken);
    EXPECT_TRUE(cm::load_cache(path).empty()) << broken;
  }
  // A null title and an unknown key are tolerated, so the entry survives as long as it has its
  // sha1.
  fakes::write_file(path, R"({"entries":{"a.jar":{"sha1":"1","title":null,"extra":5}}})");
  auto loaded = cm::load_cache(path);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_FALSE(loaded["a.jar"].title);
  ASSERT_TRUE(cm::save_cache(path, loaded));
  // Compared byte for byte: two-space indent, no newline at the end, and neither the null title
  // nor the unknown key written back.
  EXPECT_EQ(fakes::read_file(path),
            "{\n  \"entries\": {\n    \"a.jar\": {\n      \"sha1\": \"1\"\n    }\n  }\n}");
  for (const auto& e : fs::directory_iterator(path.parent_path()))
    EXPECT_EQ(e.path().filename(), "mods.json") << "no temporary file left behind";
}

TEST(ItemMetadataCache, ASaveReplacesTheFileWholeInsteadOfRewritingIt) {
  fakes::TempDir dir;
  const fs::path path = cm::metadata_cache_path(dir.path(), "mods");
  cm::CachedEntry a;
  a.sha1 = "1";
  // No folder was made beforehand, so the save has to create the missing ones itself.
  ASSERT_TRUE(cm::save_cache(path, {{"a.jar", a}}));
  const std::string first = fakes::read_file(path);
  // An overlapping run that opened the file before the next save still reads it whole.
  std::ifstream reader(path, std::ios::binary);
  ASSERT_TRUE(reader.is_open());
  cm::CachedEntry b;
  b.sha1 = "2";
  b.title = "B";
  ASSERT_TRUE(cm::save_cache(path, {{"b.jar", b}}));
  // Read only now, after the second save. An open stream keeps the old file when a new one is
  // renamed over it, whereas rewriting in place would show it the new or a cut text.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), first);
  const auto saved = cm::load_cache(path);
  // A save writes exactly the map it is given: `a.jar` is gone, not merged with `b.jar`.
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.at("b.jar").title, "B");
}

class ItemMetadataRuns : public modrinth_test::InstanceWithServices {
 protected:
  ItemMetadataRuns() : InstanceWithServices("fabric") {}
  // Counts the lookups by hash, which tells whether a run asked Modrinth again or was served from
  // the cache.
  std::size_t version_files_requests() const {
    return modrinth.server.count("POST", "/v2/version_files");
  }
};

// Each of the four files takes another way: `mr.jar` is identified by Modrinth, `cf.jar` by
// CurseForge, `Zeta.jar` only yields a logo from its contents, and `alpha.jar` yields nothing.
TEST_F(ItemMetadataRuns, ServicesThenContentsThenCacheWithoutRequests) {
  fakes::write_file(mods / "mr.jar.disabled", "mr");
  fakes::write_file(mods / "cf.jar", "cf");
  fakes::write_file(mods / "Zeta.jar", make_zip({{"logo.png", "L"}}));
  fakes::write_file(mods / "alpha.jar", "unknown");
  modrinth.know_file(fakes::sha1_hex("mr"), modrinth.publish("v1", "P1", "mr.jar", "mr"));
  // The version found by hash gives only a project id; title and icon address come from this
  // second request.
  modrinth.server.on_get(
      "/v2/projects",
      {fakes::Reply::ok(R"([{"id":"P1","title":"Mr Mod","icon_url":"http://i/1.png"}])")});
  // The reported name differs from `cf.jar` in case and outer blanks, and the match must be
  // accepted all the same.
  api.curseforge_match(services::modrinth::updates::curseforge_fingerprint("cf"),
                       {{"file", {{"id", 770}, {"modId", 77}, {"fileName", " CF.JAR "}}}});
  api.curseforge_mod({{"id", 77}, {"name", "Cf Mod"}, {"logo", {{"url", "http://i/77.png"}}}});

  auto first = cm::resolve_profile_item_metadata(id, "mods");
  ASSERT_TRUE(first) << first.error();
  // A file nobody knows is still listed, with its name alone. Capitals sort first, so `Zeta.jar`
  // precedes `alpha.jar`. Fields without a value must be absent and not null, since the comparison
  // covers whole objects.
  Json want = Json::parse(R"([
    {"filename":"Zeta.jar","iconDataUri":")" +
                          png("L") + R"("},
    {"filename":"alpha.jar"},
    {"filename":"cf.jar","title":"Cf Mod","iconUrl":"http://i/77.png","source":"curseforge"},
    {"filename":"mr.jar","title":"Mr Mod","iconUrl":"http://i/1.png","source":"modrinth"}])");
  Json got = Json::array();
  for (const auto& item : *first) got.push_back(Json::parse(::json::write_compact(item)));
  EXPECT_EQ(got, want);
  // Position 0 means that the target starts with this text; the ids go as an encoded JSON array,
  // `["P1"]`.
  EXPECT_EQ(modrinth.server.requests().back().target.find("/v2/projects?ids=%5B%22P1%22%5D"), 0u);
  EXPECT_EQ(version_files_requests(), 1u);

  // Services gone: identified files come from the cache, the rest from their contents.
  fs::remove(mods / "alpha.jar");
  modrinth.server.on("POST", "/v2/version_files", {fakes::Reply::dropped()});
  api.server.on("POST", fakes::LauncherApiFake::CF_FINGERPRINTS_PATH, {fakes::Reply::dropped()});
  auto second = cm::resolve_profile_item_metadata(id, "mods");
  ASSERT_TRUE(second) << second.error();
  got = Json::array();
  for (const auto& item : *second) got.push_back(Json::parse(::json::write_compact(item)));
  // Index 1 is the row of `alpha.jar`, deleted above. The rest must equal the first run although
  // both services now drop the connection.
  want.erase(1);
  EXPECT_EQ(got, want);
  EXPECT_EQ(version_files_requests(), 2u) << "only Zeta.jar, from its contents, is asked again";
  const auto cache = cm::load_cache(cm::metadata_cache_path(dir, "mods"));
  EXPECT_FALSE(cache.contains("alpha.jar")) << "a removed file loses its entry";
  // The entry is keyed by the name without `.disabled`, and its sha1 is that of the contents.
  EXPECT_EQ(cache.at("mr.jar").sha1, fakes::sha1_hex("mr"));
}

TEST_F(ItemMetadataRuns, EmptyFoldersAndBadCategories) {
  EXPECT_TRUE(cm::resolve_profile_item_metadata(id, "shaderpacks")->empty());
  // An unknown instance gives an empty list here, not an error.
  EXPECT_TRUE(cm::resolve_profile_item_metadata("nobody", "mods")->empty());
  // Runs without content must not leave a cache folder behind.
  EXPECT_FALSE(fs::exists(dir / ".launcher/item-metadata"));
  EXPECT_EQ(cm::resolve_profile_item_metadata(id, "pack").error(),
            "Неизвестная категория контента: pack. Ожидается mod, resourcepack или shader.");
}

TEST_F(ItemMetadataRuns, TwoHundredUnknownFilesGoInThreeChunks) {
  // Different contents give 200 different hashes, so none can be merged: 96 + 96 + 8 = 200.
  for (int i = 0; i < 200; ++i)
    fakes::write_file(mods / ("u" + std::to_string(i) + ".jar"), "u" + std::to_string(i));
  auto run = cm::resolve_profile_item_metadata(id, "mods");
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->size(), 200u);
  std::vector<std::size_t> sizes;
  for (const auto& r : modrinth.server.requests())
    if (r.path == "/v2/version_files") sizes.push_back(Json::parse(r.body).at("hashes").size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{96, 96, 8}));
  // The body holds `hashes` and one other key, without the pair of filters, loaders and
  // game_versions, that the update check's lookup sends even when they are empty.
  EXPECT_EQ(Json::parse(modrinth.server.requests().front().body).size(), 2u) << "the short form";
}

}  // namespace
