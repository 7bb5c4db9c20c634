// CurseForge through the real quarnel-invoke tool against the loopback API proxy and file host:
// a search, a single file, a modpack imported as a new instance, a mod that answers 404 and a
// cancel while a mod downloads.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "fakes/curseforge_proxy_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "services/curseforge/pack_builder.hpp"
#include "tools/invoke_tool.hpp"

namespace {

namespace fs = std::filesystem;
using curseforge_test::folder_entry;
using curseforge_test::link_entry;
using curseforge_test::make_zip;
using curseforge_test::manifest_file;
using curseforge_test::manifest_of;
using curseforge_test::progress_payload;
using curseforge_test::ZipEntry;
using fakes::CurseforgeProxyFake;
using invoke_tool::invoke;
using Json = nlohmann::json;

// Picks the payloads of the install events out of the tool's error output, in the order printed.
// Plain log lines stand between the events: parsing without exceptions turns them into a discarded
// value, and the object test has to come first because `value()` throws on anything but an object.
std::vector<Json> cf_invoke_install_events(const std::string& errors) {
  std::vector<Json> lines;
  std::istringstream in(errors);
  for (std::string line; std::getline(in, line);) {
    auto parsed = Json::parse(line, nullptr, false);
    if (parsed.is_object() && parsed.value("event", "") == "curseforge-install-progress")
      lines.push_back(parsed["payload"]);
  }
  return lines;
}

// With the error code a missing instances folder counts as no instances, so this also works before
// the first one is made. The tests compare these sets to see whether a failed command left a
// folder behind.
std::set<std::string> cf_invoke_instance_names(const fs::path& home) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(home / "xdg-data/Quarnel/game/instances", ec))
    names.insert(e.path().filename().string());
  return names;
}

// Gives paths relative to `root` with forward slashes and leaves out directories, so an empty
// folder does not show. A `root` that does not exist throws, which fails the test.
std::set<std::string> cf_invoke_files_below(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (!e.is_directory()) names.insert(fs::relative(e.path(), root).generic_string());
  return names;
}

// Two required mods (one only through "/download-url"), one optional one, and overrides with a
// nested manifest ahead of the root one and entries that try to leave the instance.
std::string cf_invoke_fixture_pack(CurseforgeProxyFake& fake) {
  // Registers the mods' files in `fake` as well as returning the archive, so it has to run before
  // the import and with the same fake. Both contents are 7 bytes long, which the size check of the
  // import counts on.
  fake.publish_file(11, 101, "a.jar", "a bytes");
  fake.publish_file(12, 102, "sub/b.jar", "b bytes", CurseforgeProxyFake::Link::download_url_only);
  // The third file is marked as not required and is not published either, so an attempt to fetch
  // it would find no file.
  const Json manifest =
      manifest_of({manifest_file(11, 101), manifest_file(12, 102), manifest_file(13, 103, false)});
  // The game version 9.9 in the nested manifest would show up in the result if that one were read.
  // Of the overrides three files may be unpacked: config/manifest.json, config/a.cfg, written with
  // backslashes, and resourcepacks/rp.zip. The link, the two escaping paths and config.json have
  // to be skipped.
  return make_zip({{"overrides/config/manifest.json", R"({"minecraft":{"version":"9.9"}})"},
                   folder_entry("overrides/"),
                   {"manifest.json", manifest.dump()},
                   {"overrides\\config\\a.cfg", "cfg"},
                   {"overrides/resourcepacks/rp.zip", "rp"},
                   {"overrides/../evil.txt", "no"},
                   {"overrides//abs.txt", "no"},
                   link_entry("overrides/config/link", "/etc/passwd"),
                   {"overrides/config.json", "{}"}});
}

TEST(QuarnelInvokeCurseforge, SearchAndSingleFile) {
  ASSERT_TRUE(fs::is_regular_file(invoke_tool::tool_path()));
  fakes::IsolatedHome home;
  CurseforgeProxyFake fake;
  // The page information holds only the index, so the answer below shows 0 for the page size and
  // the total, not the 20 that was asked for.
  fake.answer("/mods/search", {{"data", Json::array()}, {"pagination", {{"index", 0}}}});
  auto found = invoke("curseforge_search_mods", {{"contentType", "mod"},
                                                 {"searchFilter", " jei "},
                                                 {"gameVersion", "1.20.1"},
                                                 {"loader", "forge"},
                                                 {"index", 0},
                                                 {"pageSize", 20},
                                                 {"sortField", 2},
                                                 {"categoryId", 423}});
  ASSERT_TRUE(found.ok) << found.output;
  EXPECT_EQ(found.value,
            (Json{{"hits", Json::array()}, {"index", 0}, {"pageSize", 0}, {"totalCount", 0}}));
  // Compares the whole address, so the order of the parameters counts too. The spaces around "jei"
  // are trimmed, "mod" becomes classId=6, "forge" becomes modLoaderType=1, and the descending
  // order is added without being asked for.
  EXPECT_EQ(fake.proxy_targets(),
            (std::vector<std::string>{"/mods/search?gameId=432&classId=6&index=0&pageSize=20&"
                                      "sortField=2&sortOrder=desc&searchFilter=jei&gameVersion=1."
                                      "20.1&categoryId=423&modLoaderType=1"}));
  EXPECT_EQ(fake.proxy_requests().front().header("accept"), "application/json");
  EXPECT_EQ(fake.proxy_requests().front().header("authorization"), "");

  auto made =
      invoke("create_profile", {{"name", "Pack"}, {"gameVersion", "1.20.1"}, {"loader", "forge"}});
  ASSERT_TRUE(made.ok) << made.output << made.errors;
  const fs::path folder = made.value["directory"].get<std::string>();
  fake.publish_file(5, 55, "jei.jar", "jei bytes");
  // The name to save under differs from the published jei.jar and has a folder in front. Only its
  // last part is used, so the file becomes mods/name.jar.
  const Json request = {{"modId", 5},
                        {"fileId", 55},
                        {"category", "mods"},
                        {"filename", "folder/name.jar"},
                        {"profileId", made.value["id"]}};
  auto saved = invoke("download_curseforge_file", request);
  ASSERT_TRUE(saved.ok) << saved.output;
  EXPECT_EQ(saved.value, nullptr);
  // Compares the full set, so a leftover partial file or a subfolder with a file in it would fail
  // here.
  EXPECT_EQ(cf_invoke_files_below(folder / "mods"), (std::set<std::string>{"name.jar"}));
  EXPECT_EQ(fakes::read_file(folder / "mods/name.jar"), "jei bytes");

  Json unknown = request;
  // Only the instance id differs from the request that just worked, so the refusal can come from
  // nothing else.
  unknown["profileId"] = "no-such-instance";
  auto refused = invoke("download_curseforge_file", unknown);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.output, "Папка сборки не найдена\n");
  // The one instance is "Pack" from above.
  EXPECT_EQ(cf_invoke_instance_names(home.path()).size(), 1u)
      << "nothing created for an unknown id";
}

TEST(QuarnelInvokeCurseforge, ModpackImportedAsNewInstance) {
  fakes::IsolatedHome home;
  CurseforgeProxyFake fake;
  const std::string pack = cf_invoke_fixture_pack(fake);
  // For the pack's own archive only the "/download-url" answer is set up, so the import has to get
  // its address there.
  fake.answer("/mods/900/files/901/download-url", {{"data", fake.host_file("pack.zip", pack)}});
  // Only the first bytes resemble a PNG and the rest is no image, so the icon has to be stored as
  // it came, without being decoded.
  const std::string icon = "\x89PNG icon";
  const std::string icon_url = fake.host_file("logo.png", icon);

  // The spaces around the icon address have to be trimmed before it is fetched.
  auto imported =
      invoke("download_curseforge_modpack_and_import", {{"modId", 900},
                                                        {"fileId", 901},
                                                        {"filename", "packs/Fixture.zip"},
                                                        {"iconUrl", " " + icon_url + " "}});
  ASSERT_TRUE(imported.ok) << imported.output << imported.errors;
  const Json& summary = imported.value;
  EXPECT_EQ(summary["name"], "Fixture");
  EXPECT_EQ(summary["game_version"], "1.20.1") << "the root manifest wins over the nested one";
  EXPECT_EQ(summary["loader"], "forge");
  EXPECT_EQ(summary["loader_version"], "47.2.0");
  EXPECT_EQ(summary["mods_count"], 2);
  EXPECT_EQ(summary["resourcepacks_count"], 1);
  // Counts the two mods of 7 bytes each and the 2 bytes of rp.zip. The config files and the icon
  // are left out.
  EXPECT_EQ(summary["total_size_bytes"], 7 + 7 + 2);
  const fs::path folder = summary["directory"].get<std::string>();
  EXPECT_EQ(summary["icon_path"], (folder / "icon.png").string());
  EXPECT_EQ(fakes::read_file(folder / "icon.png"), icon);

  // Two names change on the way: the file published as sub/b.jar lands directly in mods, and the
  // entry with backslashes becomes a path with folders.
  const auto written = cf_invoke_files_below(folder);
  for (const char* expected : {"mods/a.jar", "mods/b.jar", "config/a.cfg", "config/manifest.json",
                               "resourcepacks/rp.zip", "icon.png", "config.json"})
    EXPECT_TRUE(written.contains(expected)) << expected;
  EXPECT_FALSE(written.contains("config/link")) << "links are never created";
  // Without the leading "overrides/" the two bad entries read "../evil.txt" and "/abs.txt". The
  // first would land beside the instance; the second is absolute, and joining it to the folder
  // would replace the folder altogether.
  EXPECT_FALSE(fs::exists(folder.parent_path() / "evil.txt"));
  EXPECT_FALSE(fs::exists("/abs.txt"));
  // The pack's config.json is an empty object, so if it had been written over the instance's own,
  // the id would be null here.
  EXPECT_EQ(Json::parse(fakes::read_file(folder / "config.json"))["id"], summary["id"])
      << "the pack cannot replace the instance's own config";
  const fs::path tmp = home.launcher_dir() / "cache/tmp/curseforge_modpacks";
  // The folder has to be there first, as `is_empty` throws for a missing path.
  EXPECT_TRUE(fs::is_directory(tmp));
  EXPECT_TRUE(fs::is_empty(tmp)) << "the temporary archive is removed";
  for (const auto& target : fake.proxy_targets())
    EXPECT_FALSE(target.starts_with("/mods/13/")) << "the optional file is never asked for";

  auto events = cf_invoke_install_events(imported.errors);
  // Has to stop the test on another count, since entries 6 and 7 are read by position below.
  ASSERT_EQ(events.size(), 9u) << imported.errors;
  // The two mods finish in either order; their counts do not.
  EXPECT_EQ((std::set<Json>{events[6]["message"], events[7]["message"]}),
            (std::set<Json>{"a.jar", "b.jar"}));
  // Both messages get the same text so that the whole list can be compared in order. The counts
  // stay as they came: 1 of 2, then 2 of 2, whichever mod was first.
  events[6]["message"] = events[7]["message"] = "mod";
  EXPECT_EQ(events,
            (std::vector<Json>{
                progress_payload("start", nullptr, nullptr, "Скачивание архива CurseForge…"),
                progress_payload("start", nullptr, nullptr, "Чтение manifest.json"),
                progress_payload("start", 0, 0, "Чтение manifest.json"),
                progress_payload("overrides", 0, 0, "Распаковка overrides/"),
                progress_payload("overrides", 3, 3, "Распаковано файлов overrides: 3"),
                progress_payload("files", 0, 2, "Загрузка модов (0/2)"),
                progress_payload("files", 1, 2, "mod"), progress_payload("files", 2, 2, "mod"),
                progress_payload("done", 2, 2, "Установка CurseForge-сборки завершена")}));
}

// Installs one archive twice. A mod that cannot be fetched leaves a usable instance and a list of
// failures, while a cancel takes the new instance away again.
TEST(QuarnelInvokeCurseforge, MissingModAndCancel) {
  fakes::IsolatedHome home;
  CurseforgeProxyFake fake;
  fake.publish_file(11, 101, "a.jar", "a bytes");
  fake.answer_status("/mods/12/files/102", 404);
  const fs::path zip = home.path() / "Broken Pack.zip";
  // The manifest is given a blank name, and the instance is then called "Broken Pack", after the
  // archive's file name without its ending.
  fakes::write_file(
      zip, make_zip({{"manifest.json",
                      manifest_of({manifest_file(11, 101), manifest_file(12, 102)}, " ").dump()}}));
  auto partial =
      invoke("install_curseforge_zip_as_new_profile", {{"zipPath", "file://" + zip.string()}});
  // A missing mod does not fail the command. The answer is a pair, the instance first and the
  // install result second, and only `success` in the result tells that something is missing.
  ASSERT_TRUE(partial.ok) << partial.output;
  ASSERT_EQ(partial.value.size(), 2u);
  const Json& result = partial.value[1];
  EXPECT_EQ(partial.value[0]["name"], "Broken Pack");
  EXPECT_EQ(result["modsDownloaded"], 1);
  EXPECT_EQ(result["modsTotal"], 2);
  EXPECT_EQ(result["success"], false);
  EXPECT_EQ(result["failedMods"],
            (Json::array(
                {{{"projectId", 12},
                  {"fileId", 102},
                  {"fileName", nullptr},
                  {"reason", "Метаданные файла: CurseForge API вернул ошибку 404 Not Found"}}})));
  // This is a plain log line among the JSON events on the error output, the kind that
  // `cf_invoke_install_events` skips.
  EXPECT_NE(partial.errors.find("[curseforge_installer] не скачан projectID=12 fileID=102: "
                                "Метаданные файла: CurseForge API вернул ошибку 404 Not Found\n"),
            std::string::npos);
  EXPECT_EQ(cf_invoke_install_events(partial.errors).back(),
            progress_payload("done", 1, 2,
                             "Установка завершена с предупреждениями: не скачано 1 мод(ов)"));
  // Taken after the first install, so it already holds that instance. Equal sets later mean that
  // the cancelled install left nothing and that the earlier one was not removed with it.
  const auto before = cf_invoke_instance_names(home.path());

  // b.jar is still on its way when a.jar's event asks for the cancel.
  fake.publish_file(12, 102, "b.jar", "b bytes", CurseforgeProxyFake::Link::in_record,
                    std::chrono::milliseconds(1500));
  // The cancel is set off by the text of the a.jar event, so it comes after one mod has finished
  // and the new instance already has files to clear away.
  auto cancelled = invoke("install_curseforge_zip_as_new_profile", {{"zipPath", zip.string()}},
                          {"--cancel-on-line", R"("message":"a.jar")"});
  EXPECT_FALSE(cancelled.ok);
  EXPECT_EQ(cancelled.output, "Загрузка отменена пользователем\n");
  EXPECT_EQ(cf_invoke_instance_names(home.path()), before) << "the new instance is removed again";
  // The install may report its earlier phases, but a cancelled one must not announce that it is
  // done.
  for (const auto& e : cf_invoke_install_events(cancelled.errors)) EXPECT_NE(e["phase"], "done");
}

}  // namespace
