// The content browser in the real program against loopback Modrinth and the CurseForge proxy:
// with a Fabric instance selected, a Modrinth mod comes with its dependency and a CurseForge
// resource pack lands in the instance (checked on disk); a Modrinth modpack becomes a new
// instance that the instances tab opens, and a slow one is cancelled; a failing CurseForge after
// a long Modrinth catalogue shows its error alone, in English and German. Screenshots of the
// catalogue, the filters, the project page, the import progress, an empty and an error state go
// to the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "fakes/curseforge_proxy_fake.hpp"
#include "fakes/modrinth_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "infra/digest.hpp"
#include "services/game/install/zip_builder.hpp"

namespace {

namespace fs = std::filesystem;
using fakes::ModrinthFake;
using gui::LauncherUnderTest;
using gui::wait_for;
using nlohmann::json;

// Runs the content browser page of the real program against servers and a home directory the test
// itself fills. Each test first loads the fakes with projects, versions and search answers, then
// writes the home, and only then starts the launcher, since the page may ask for any of it from
// its first screen on. From there the test acts through CSS selectors, waits for a toast or an
// element that marks the end of a step, and only then reads the disk or the fake's request list,
// because those reads do not wait.
const std::string FABRIC_INSTANCE_ID = "fabric-world";

// Settings (in `language` when one is given), a nickname and, when asked, a selected Fabric
// 1.20.1 instance.
void prepare_content_home(const fakes::IsolatedHome& home, bool with_instance,
                          const std::string& language = {}) {
  // With `language` left empty the page speaks Russian, and the toast texts that the tests compare
  // literally rely on that. Only the failing-CurseForge test passes a language.
  gui::write_onboarded_home(home.launcher_dir(), language);
  // Without an instance no config.json and no selected_profile.json is written, so the modpack
  // test starts from an empty list and can expect exactly one profile after its import.
  if (!with_instance) return;
  // The version and loader have to agree with what fabric_mod_version publishes, 1.20.1 and
  // fabric, or the mods would not fit the instance they are installed into.
  const json config = {{"id", FABRIC_INSTANCE_ID},   {"name", "Fabric World"},
                       {"game_version", "1.20.1"},   {"loader", "fabric"},
                       {"loader_version", "0.15.0"}, {"created_at", 1}};
  // The same id is the folder's name, the `id` inside config.json and the `id` in
  // selected_profile.json; the three must stay equal for the selection to point at this folder.
  fakes::write_file(home.launcher_dir() / "game" / "instances" / FABRIC_INSTANCE_ID / "config.json",
                    config.dump());
  fakes::write_file(home.launcher_dir() / "selected_profile.json",
                    json{{"id", FABRIC_INSTANCE_ID}}.dump());
}

// A version the page and the resolver both read: for 1.20.1 and Fabric.
json fabric_mod_version(ModrinthFake& modrinth, const std::string& id, const std::string& project,
                        const std::string& file, json dependencies = json::array()) {
  // The file's content is derived from its name: "sodium.jar" is served with the bytes "sodium.jar
  // bytes", which is what the disk checks compare with. `version` is this function's own copy, so
  // the edits that follow reach the fake only through the two calls after them.
  json version = modrinth.publish(id, project, file, file + " bytes", std::move(dependencies));
  version["game_versions"] = {"1.20.1"};
  version["loaders"] = {"fabric"};
  // The edited record is registered twice on purpose: by its own id, and as the project's whole
  // version list. Leaving one out would let the two lookups disagree on game version and loader.
  // The list holds this one entry, so the project page is expected to show a single version row.
  modrinth.add_version(version);
  modrinth.add_project_versions(project, json::array({version}));
  return version;
}

// The assertions in here end only this helper when they fail, not the test that called it. Callers
// therefore wrap the call in ASSERT_NO_FATAL_FAILURE, so that they do not go on clicking in a
// screen that never opened.
void open_mods_tab(LauncherUnderTest& app) {
  ASSERT_EQ(wait_for(app, "!!document.querySelector('[data-testid=tab-mods]')"), true)
      << app.app_log();
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-mods]"));
  ASSERT_EQ(wait_for(app, "!!document.querySelector('[data-testid=screen-mods]')"), true);
}

// The key stands in double quotes because callers put the selector inside single-quoted JavaScript
// strings; a key holding either kind of quote would break them. Appending a space and another
// selector addresses something inside the card, as with the quick-install button.
std::string mods_card(const std::string& key) {
  return "[data-testid=mods-card][data-key=\"" + key + "\"]";
}

// Puts `text` into the search field as typing would.
bool type_search(LauncherUnderTest& app, const std::string& text) {
  return gui::fill(app, "[data-testid=mods-search]", text);
}

// The notifications shown, for failure messages.
std::string toasts(LauncherUnderTest& app) {
  // With no toast on the page the joined text is empty, and dump() prints it as a pair of quotes,
  // so a failure message still shows that nothing was there.
  return app
      .run_async(
          "done([...document.querySelectorAll('[data-testid=toast]')]"
          ".map((t) => t.textContent).join(' | '))")
      .dump();
}

// A failed screenshot marks the test as failed but ends only this helper; the callers do not check
// for it, so the remaining steps still run.
void mods_shot(LauncherUnderTest& app, const std::string& name) {
  ASSERT_TRUE(gui::save_screenshot(app, name)) << name;
}

TEST(ContentBrowser, InstallsAModrinthModWithItsDependencyAndACurseforgeResourcePack) {
  ModrinthFake modrinth;
  fakes::CurseforgeProxyFake curseforge;
  fabric_mod_version(modrinth, "api-1", "API", "fabric-api.jar");
  // The dependency names the project API and no particular version, so API needs a version list of
  // its own, which the call before gives it.
  fabric_mod_version(modrinth, "sod-1", "SOD", "sodium.jar",
                     {ModrinthFake::requires_project("API")});
  // Only SOD gets a project record. LITH and IRIS exist as search hits alone, and opening LITH
  // later is what brings up the project page's failed state.
  modrinth.add_project(ModrinthFake::project(
      "SOD", "Sodium", "mod",
      "# Sodium\nA **fast** renderer.\n- smooth\n- quick\n\n[Wiki](https://wiki.example/sodium)"));
  // Hits are given for the type "mod" only, so the later switch to shaders finds nothing and shows
  // the empty state. The last argument is the search text that gets an error, which the test types
  // further down.
  modrinth.answer_search({{"mod",
                           {ModrinthFake::search_hit("SOD", "Sodium", "mod"),
                            ModrinthFake::search_hit("LITH", "Lithium", "mod"),
                            ModrinthFake::search_hit("IRIS", "Iris Shaders", "mod")}}},
                         "broken");
  // Three tags go in, but the page is expected to show two category buttons: the third is the name
  // of a loader rather than a category.
  modrinth.answer_tags({{{"name", "optimization"}, {"project_type", "mod"}},
                        {{"name", "game-mechanics"}, {"project_type", "mod"}},
                        {{"name", "fabric"}, {"project_type", "mod"}}},
                       {{{"version", "1.20.1"}, {"version_type", "release"}}});
  curseforge.answer_search(
      json::array({fakes::CurseforgeProxyFake::mod_record(300, "faithful", "Faithful", 12)}));
  curseforge.answer_categories(
      json::array({json{{"id", 5}, {"name", "Medieval"}, {"slug", "medieval"}}}));
  curseforge.answer_minecraft_versions({"1.20.1"});
  // The numbers tie the CurseForge records together: 300 is the project in the search hit, here
  // and in the file list, and 3001 is the file in both its record and its download address. The
  // page's card key is the project number as text, "300".
  curseforge.publish_file(300, 3001, "Faithful.zip", "resource pack bytes");
  curseforge.answer_mod_files(
      300, json::array({fakes::CurseforgeProxyFake::file_record(
               3001, "Faithful.zip", curseforge.server.url("/cdn/3001/Faithful.zip"))}));
  fakes::IsolatedHome home;
  prepare_content_home(home, true);
  LauncherUnderTest app(home.path());
  ASSERT_NO_FATAL_FAILURE(open_mods_tab(app));

  ASSERT_EQ(wait_for(app, "!!document.querySelector('" + mods_card("SOD") + "')"), true)
      << app.app_log();
  EXPECT_EQ(wait_for(app, "document.querySelector('[data-testid=mods-version]').textContent"),
            "1.20.1");
  // The categories come from a separate answer to the cards, so they are waited for on their own
  // before one is clicked.
  ASSERT_EQ(wait_for(app, "document.querySelectorAll('[data-category]').length === 2"), true);
  ASSERT_TRUE(gui::click(app, "[data-category=optimization]"));
  mods_shot(app, "mods-catalog-list");

  ASSERT_TRUE(gui::click(app, mods_card("SOD") + " [data-testid=mods-quick-install]"));
  // The count in the toast leaves out the mod itself: sodium.jar is named and the 1 is
  // fabric-api.jar. Waiting for the toast also orders the test, as the file reads after it look at
  // the disk just once. The request list is gathered only when the assertion fails.
  ASSERT_EQ(
      wait_for(app, gui::toast_with("Файл sodium.jar и ещё 1 зависимостей сохранены в сборку.")),
      true)
      << toasts(app) << [&] {
           std::string seen;
           for (const auto& r : modrinth.server.requests()) seen += r.target + "\n";
           return seen + app.app_log();
         }();
  const fs::path instance = home.launcher_dir() / "game" / "instances" / FABRIC_INSTANCE_ID;
  EXPECT_EQ(fakes::read_file(instance / "mods" / "sodium.jar"), "sodium.jar bytes");
  EXPECT_EQ(fakes::read_file(instance / "mods" / "fabric-api.jar"), "fabric-api.jar bytes");
  // A dataset value is text in JavaScript, so this compares with the string "true" and not with a
  // boolean.
  EXPECT_EQ(wait_for(app, "document.querySelector('" + mods_card("SOD") + "')?.dataset.installed"),
            "true");

  // The project page on each tab.
  ASSERT_TRUE(gui::click(app, mods_card("LITH")));
  ASSERT_EQ(wait_for(app, "!!document.querySelector('[data-testid=mods-detail-failed]')"), true);
  ASSERT_TRUE(gui::click(app, "[data-testid=mods-back]"));
  ASSERT_TRUE(gui::press(app, mods_card("SOD")));
  // The source text is "A **fast** renderer.", so "fast renderer" can appear in the page's text
  // only once the bold marks have been turned into formatting; a raw description would not match.
  ASSERT_EQ(wait_for(app,
                     "document.querySelector('[data-testid=mods-description]')?.textContent"
                     ".includes('fast renderer')"),
            true);
  mods_shot(app, "mods-project-description");
  ASSERT_TRUE(gui::click(app, "[data-testid=mods-tab-versions]"));
  ASSERT_EQ(wait_for(app, "document.querySelectorAll('[data-testid=mods-version-row]').length"), 1);
  mods_shot(app, "mods-project-versions");
  ASSERT_TRUE(gui::click(app, "[data-testid=mods-back]"));

  // An error and an empty state.
  ASSERT_TRUE(type_search(app, "broken"));
  ASSERT_EQ(wait_for(app, "!!document.querySelector('[data-testid=mods-error]')"), true);
  mods_shot(app, "mods-error");
  // The search text has to be cleared before the type changes, or the shader search would still
  // carry "broken" and show the error instead of the empty state.
  ASSERT_TRUE(type_search(app, ""));
  ASSERT_TRUE(gui::click(app, "[data-testid=mods-type-tabs] [data-type=shader]"));
  ASSERT_EQ(wait_for(app, "!!document.querySelector('[data-testid=empty-state]')"), true);
  mods_shot(app, "mods-empty");

  // CurseForge, resource packs, as a grid.
  ASSERT_TRUE(gui::click(app, "[data-testid=mods-provider] [data-value=curseforge]"));
  ASSERT_TRUE(gui::click(app, "[data-testid=mods-type-tabs] [data-type=resourcepack]"));
  ASSERT_EQ(wait_for(app, "!!document.querySelector('" + mods_card("300") + "')"), true)
      << app.app_log();
  ASSERT_TRUE(gui::click(app, "[data-testid=mods-layout-grid]"));
  mods_shot(app, "mods-catalog-grid");
  // This goes into the same instance as the mod did, but a resource pack belongs in
  // `resourcepacks`, not in `mods`, which the read after the toast checks.
  ASSERT_TRUE(gui::click(app, mods_card("300") + " [data-testid=mods-quick-install]"));
  ASSERT_EQ(wait_for(app, gui::toast_with("Файл Faithful.zip сохранён в сборку.")), true)
      << app.app_log();
  EXPECT_EQ(fakes::read_file(instance / "resourcepacks" / "Faithful.zip"), "resource pack bytes");
}

TEST(ContentBrowser, ImportsAModrinthModpackThatTheInstancesTabOpensAndCancelsASlowOne) {
  ModrinthFake modrinth;
  // The one listed file is described by values that depend on its text: both hashes are computed
  // from "mod a", and `fileSize` is its length, 5. Changing the text means changing it in all four
  // places and the size with it, as well as in the check of the installed file.
  const json index = {
      {"formatVersion", 1},
      {"game", "minecraft"},
      {"versionId", "1.0"},
      {"name", "Big Pack"},
      {"dependencies", {{"minecraft", "1.20.1"}, {"fabric-loader", "0.15.0"}}},
      {"files",
       {{{"path", "mods/a.jar"},
         {"downloads", {modrinth.host_file("a.jar", "mod a")}},
         {"hashes",
          {{"sha1", fakes::sha1_hex("mod a")}, {"sha512", infra::sha512::hex_of("mod a")}}},
         {"fileSize", 5}}}}};
  // Both modpacks serve this same archive; they differ only in whether its download ever
  // completes.
  const std::string pack = install_test::make_zip(
      {{"modrinth.index.json", index.dump()}, {"overrides/config/a.txt", "a"}});
  // Builds an entry for a project's version list. The caller chooses the address, so the same
  // shape serves the file that arrives whole and the one that stalls.
  const auto modpack_version = [&](const std::string& id, const std::string& url,
                                   const std::string& file) {
    return json{{"id", id},
                {"version_number", "1.0"},
                {"game_versions", {"1.20.1"}},
                {"loaders", {"fabric"}},
                {"files", {{{"url", url}, {"filename", file}, {"primary", true}}}}};
  };
  modrinth.add_project_versions(
      "PACK",
      json::array({modpack_version("p1", modrinth.host_file("big.mrpack", pack), "big.mrpack")}));
  // Its download stops halfway until the test ends, so it is still running whenever the test
  // cancels it: a download that merely took some seconds could end first on a loaded machine.
  modrinth.server.on_get("/files/slow.mrpack", {fakes::Reply::stalled(pack, pack.size() / 2)});
  modrinth.add_project_versions(
      "SLOW", json::array({modpack_version("s1", modrinth.server.url("/files/slow.mrpack"),
                                           "slow.mrpack")}));
  modrinth.add_project(ModrinthFake::project("PACK", "Big Pack", "modpack", "A pack."));
  modrinth.add_project(ModrinthFake::project("SLOW", "Slow Pack", "modpack", "A slow pack."));
  modrinth.answer_search({{"modpack",
                           {ModrinthFake::search_hit("PACK", "Big Pack", "modpack"),
                            ModrinthFake::search_hit("SLOW", "Slow Pack", "modpack")}}});
  modrinth.answer_tags(json::array(), {{{"version", "1.20.1"}, {"version_type", "release"}}});
  fakes::IsolatedHome home;
  prepare_content_home(home, false);
  LauncherUnderTest app(home.path());

  // Begins at the tab bar, so it works from whichever screen the step before left open: the first
  // import ends on the instances tab, and the second call has to come back from there.
  const auto open_versions = [&](const std::string& key) {
    ASSERT_NO_FATAL_FAILURE(open_mods_tab(app));
    ASSERT_TRUE(gui::press(app, "[data-testid=mods-type-tabs] [data-type=modpack]"));
    ASSERT_TRUE(gui::press(app, mods_card(key))) << app.app_log();
    ASSERT_TRUE(gui::press(app, "[data-testid=mods-tab-versions]"));
    ASSERT_EQ(wait_for(app, "!!document.querySelector('[data-testid=mods-version-download]')"),
              true);
  };
  ASSERT_NO_FATAL_FAILURE(open_versions("PACK"));
  ASSERT_TRUE(gui::click(app, "[data-testid=mods-version-download]"));
  ASSERT_EQ(wait_for(app, gui::toast_with("Сборка «Big Pack» успешно импортирована.")), true)
      << app.app_log();
  // The instances screen may show its list for a moment before the new instance's page.
  EXPECT_EQ(wait_for(app,
                     "document.querySelector('[data-testid=screen-modpacks]')?.dataset.view === "
                     "'manage'"),
            true)
      << wait_for(app, "document.querySelector('[data-testid=screen-modpacks]')?.dataset.view");
  // The folder is taken from the program's own answer, so the test need not know how an imported
  // instance's directory is named.
  const json profiles = gui::invoke_outside(app, "get_profiles");
  ASSERT_EQ(profiles.size(), 1u) << profiles.dump();
  EXPECT_EQ(profiles[0].value("name", ""), "Big Pack");
  const fs::path folder = profiles[0].value("directory", "");
  EXPECT_EQ(fakes::read_file(folder / "mods" / "a.jar"), "mod a");

  ASSERT_NO_FATAL_FAILURE(open_versions("SLOW"));
  ASSERT_TRUE(gui::click(app, "[data-testid=mods-version-download]"));
  // Cancelling needs an import under way, so its progress must be seen first. Half of the archive
  // never arrives, which keeps the progress there through the screenshot and the click.
  ASSERT_EQ(wait_for(app, "!!document.querySelector('[data-testid=mods-import-progress]')"), true);
  mods_shot(app, "mods-import-progress");
  ASSERT_TRUE(gui::click(app, "[data-testid=mods-import-cancel]"));
  ASSERT_EQ(wait_for(app, gui::toast_with("Установка сборки отменена.")), true) << app.app_log();
  EXPECT_EQ(wait_for(app, "!document.querySelector('[data-testid=mods-import-progress]')"), true);
  // Still the one profile of the first import: the cancelled pack has left no instance in the
  // list.
  EXPECT_EQ(gui::invoke_outside(app, "get_profiles").size(), 1u);
}

// With a vanilla instance of a test build selected, the filters keep its version across a switch
// to CurseForge and back, whichever versions the two services list, and a mod installs for it; a
// version left at "any" is asked for in the page's words and nothing is sent.
TEST(ContentBrowser, KeepsTheInstancesVersionAcrossASwitchOfServiceAndAsksForAMissingOne) {
  ModrinthFake modrinth;
  fakes::CurseforgeProxyFake curseforge;
  // Only the first element spells out std::pair, which fixes the list's type; the second can then
  // be bare braces. Both members are plain character pointers, hence the std::string around
  // `project` before "-1" is added.
  for (const auto& [project, file] : {std::pair{"OLD", "old-mod.jar"}, {"NEW", "new-mod.jar"}}) {
    json version = modrinth.publish(std::string(project) + "-1", project, file, "bytes");
    // "1.0-test" is in neither service's version list, so the page can show it only by keeping the
    // instance's own version. The mod is marked for fabric while the instance is vanilla, and the
    // install is still expected to succeed.
    version["game_versions"] = {"1.0-test"};
    version["loaders"] = {"fabric"};
    modrinth.add_version(version);
    modrinth.add_project_versions(project, json::array({version}));
  }
  modrinth.answer_search({{"mod",
                           {ModrinthFake::search_hit("OLD", "Old Mod", "mod"),
                            ModrinthFake::search_hit("NEW", "New Mod", "mod")}}});
  modrinth.answer_tags(json::array(), {{{"version", "1.20.1"}, {"version_type", "release"}}});
  curseforge.answer_search(
      json::array({fakes::CurseforgeProxyFake::mod_record(300, "faithful", "Faithful", 12)}));
  // The two services offer different lists on purpose: the page's `offered` value then tells whose
  // list is in place, "1.20.1" for Modrinth and "1.20.1 1.19.4" for CurseForge.
  curseforge.answer_minecraft_versions({"1.20.1", "1.19.4"});
  fakes::IsolatedHome home;
  gui::write_onboarded_home(home.launcher_dir(), {});
  const std::string id = "test-build";
  const fs::path instance = home.launcher_dir() / "game" / "instances" / id;
  fakes::write_file(instance / "config.json", json{{"id", id},
                                                   {"name", "Test Build"},
                                                   {"game_version", "1.0-test"},
                                                   {"loader", "vanilla"},
                                                   {"loader_version", nullptr},
                                                   {"created_at", 1}}
                                                  .dump());
  fakes::write_file(home.launcher_dir() / "selected_profile.json", json{{"id", id}}.dump());
  LauncherUnderTest app(home.path());
  ASSERT_NO_FATAL_FAILURE(open_mods_tab(app));
  const std::string version_shown =
      "document.querySelector('[data-testid=mods-version]')?.textContent";
  // Which versions the service in view offers, once its list has come.
  const auto offered = [&](const std::string& list) {
    return wait_for(app,
                    "document.querySelector('[data-testid=mods-version-filters]')"
                    "?.dataset.offered === '" +
                        list + "'") == true;
  };
  ASSERT_EQ(wait_for(app, "!!document.querySelector('" + mods_card("OLD") + "')"), true)
      << app.app_log();
  ASSERT_TRUE(offered("1.20.1"));
  EXPECT_EQ(wait_for(app, version_shown), "1.0-test");

  ASSERT_TRUE(gui::click(app, "[data-testid=mods-provider] [data-value=curseforge]"));
  ASSERT_EQ(wait_for(app, "!!document.querySelector('" + mods_card("300") + "')"), true)
      << app.app_log();
  // The version is read only after the new service's list has come. Before that the old text would
  // still stand there, and the check would pass without showing that the arriving list left it
  // alone.
  ASSERT_TRUE(offered("1.20.1 1.19.4"));
  EXPECT_EQ(wait_for(app, version_shown), "1.0-test");
  ASSERT_TRUE(gui::click(app, "[data-testid=mods-provider] [data-value=modrinth]"));
  ASSERT_EQ(wait_for(app, "!!document.querySelector('" + mods_card("OLD") + "')"), true);
  ASSERT_TRUE(offered("1.20.1"));
  EXPECT_EQ(wait_for(app, version_shown), "1.0-test");
  ASSERT_TRUE(gui::save_settled_screenshot(app, "mods-test-build-version-kept"));

  ASSERT_TRUE(gui::click(app, mods_card("OLD") + " [data-testid=mods-quick-install]"));
  ASSERT_EQ(wait_for(app, gui::toast_with("Файл old-mod.jar сохранён в сборку.")), true)
      << gui::toasts_shown(app) << app.app_log();
  EXPECT_EQ(fakes::read_file(instance / "mods" / "old-mod.jar"), "bytes");

  // Unlocked and set to any version, a Modrinth mod is not sent without one.
  ASSERT_TRUE(gui::click(app, "[data-testid=mods-unlock]"));
  ASSERT_TRUE(gui::click(app, "[data-testid=mods-unlock-confirm]"));
  ASSERT_TRUE(gui::click(app, "[data-testid=mods-version]"));
  // The list's first option is any version.
  ASSERT_TRUE(gui::click(app, "[data-testid=mods-version-menu] [role=option]"));
  // The comparison is part of the awaited expression, so the wait is for the change itself;
  // waiting for the text alone could return the version shown before the click.
  ASSERT_EQ(wait_for(app, version_shown + " === 'Любой'"), true) << wait_for(app, version_shown);
  ASSERT_TRUE(gui::click(app, mods_card("NEW") + " [data-testid=mods-quick-install]"));
  ASSERT_EQ(wait_for(app, gui::toast_with("Выберите версию игры: по ней подбираются версия мода и "
                                          "его зависимости.")),
            true)
      << gui::toasts_shown(app);
  ASSERT_TRUE(gui::save_settled_screenshot(app, "mods-version-asked"));
  EXPECT_FALSE(fs::exists(instance / "mods" / "new-mod.jar"));
  // The id is the one the loop above built, "NEW" with "-1". The count covers every request since
  // the fake started, so zero means that this version was never looked up, and the missing file is
  // not merely a download still on its way.
  EXPECT_EQ(std::ranges::count_if(modrinth.server.requests(),
                                  [](const auto& r) { return r.path == "/v2/version/NEW-1"; }),
            0);
}

// The parameter is a language code; it sets the home's language and goes into the screenshot's
// name.
class FailingCurseforge : public testing::TestWithParam<std::string> {};

// After a Modrinth catalogue of fifty pages, a CurseForge that cannot be reached (the launcher's
// API server is a closed port) shows its error, and neither Modrinth's pager nor a nothing-found
// text that says otherwise.
TEST_P(FailingCurseforge, ShowsItsErrorWithoutAnotherServicesPagerOrANothingFoundText) {
  const std::string& language = GetParam();
  ModrinthFake modrinth;
  // An empty search text leaves no query set to fail, and 1500 is the total the answer claims
  // although it carries two hits. The pager goes by that total: fifty pages of 30.
  modrinth.answer_search({{"mod",
                           {ModrinthFake::search_hit("SOD", "Sodium", "mod"),
                            ModrinthFake::search_hit("LITH", "Lithium", "mod")}}},
                         "", 1500);
  modrinth.answer_tags(json::array(), {{{"version", "1.20.1"}, {"version_type", "release"}}});
  fakes::IsolatedHome home;
  prepare_content_home(home, false, language);
  LauncherUnderTest app(home.path());
  ASSERT_NO_FATAL_FAILURE(open_mods_tab(app));
  ASSERT_EQ(wait_for(app, "!!document.querySelector('" + mods_card("SOD") + "')"), true)
      << app.app_log();
  // The pager has to be seen here first; otherwise its absence after the switch would prove
  // nothing.
  ASSERT_EQ(wait_for(app, "!!document.querySelector('[data-testid=mods-pager]')"), true);

  ASSERT_TRUE(gui::click(app, "[data-testid=mods-provider] [data-value=curseforge]"));
  // The error alone is not enough to go on: the results must also have finished loading, or the
  // checks after this could look at a page still changing.
  ASSERT_EQ(wait_for(app,
                     "!!document.querySelector('[data-testid=mods-error]') &&"
                     " !document.querySelector('[data-testid=mods-results][data-loading]')"),
            true)
      << toasts(app);
  // The three answers are read in one script, so they describe the same moment. They come back as
  // one string, which counts as true in JavaScript even when each answer is false or 0. The final
  // 0 says that Modrinth's two cards are gone as well.
  EXPECT_EQ(wait_for(app,
                     "JSON.stringify([!!document.querySelector('[data-testid=mods-pager]'),"
                     " !!document.querySelector('[data-testid=mods-results]"
                     " [data-testid=empty-state]'), document.querySelectorAll('[data-testid="
                     "mods-card]').length])"),
            "[false,false,0]");
  ASSERT_TRUE(gui::save_settled_screenshot(app, "mods-" + language + "-curseforge-failed"));
}

// The language code becomes the end of each test's name, and GoogleTest accepts only letters,
// digits and underscores there; a code with a hyphen would need converting first.
INSTANTIATE_TEST_SUITE_P(Languages, FailingCurseforge, testing::Values("en", "de"),
                         [](const auto& info) { return info.param; });

}  // namespace
