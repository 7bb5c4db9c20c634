// The modpack installer: mod resolution, the core's event log, installs into new and existing
// instances, and the download-and-import command, against the loopback proxy and file host.
#include <gtest/gtest.h>

#include <map>

#include "fakes/command_job.hpp"
#include "fakes/curseforge_proxy_fake.hpp"
#include "fakes/fat_rules_disk.hpp"
#include "fakes/peak_memory.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "services/curseforge/installer/install.hpp"
#include "services/curseforge/installer/mod_download.hpp"
#include "services/curseforge/installer/modpack_download.hpp"
#include "services/curseforge/pack_builder.hpp"
#include "services/game/cache.hpp"
#include "services/game/profiles/instance_fixture.hpp"
#include "services/game/profiles/lifecycle.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/settings/game_root.hpp"

namespace {

namespace fs = std::filesystem;
namespace installer = services::curseforge::installer;
using curseforge_test::make_zip;
using curseforge_test::manifest_file;
using curseforge_test::manifest_of;
using curseforge_test::progress_payload;
using fakes::CurseforgeProxyFake;
using Json = nlohmann::json;

std::vector<Json> cf_installer_payloads(const fakes::RecordingAppHandle& app) {
  std::vector<Json> out;
  for (const auto& e : app.events_named("curseforge-install-progress"))
    out.push_back(Json::parse(e.payload));
  return out;
}

// Counts the entries under the instances root. A root that does not exist yet gives an end
// iterator through the error_code form, so the count is 0 and not an exception.
std::size_t cf_installer_instance_count() {
  std::size_t n = 0;
  std::error_code ec;
  for ([[maybe_unused]] const auto& e :
       fs::directory_iterator(*services::game::settings::instances_root_dir(), ec))
    ++n;
  return n;
}

// An install of `zip` into an existing instance whose mods folder holds `own_mod`: refused with
// `refusal`, and the instance left as it was, its overrides undone.
void expect_refused_into_existing(fakes::RecordingAppHandle& app, const fs::path& zip,
                                  const std::string& refusal, const std::string& own_mod) {
  const auto existing = profiles_test::created_instance_summary("Old");
  ASSERT_FALSE(existing.id.empty());
  const fs::path folder = existing.directory;
  // The caller chooses the name: shared.jar equals the pack's own mod, which checks that the
  // user's file is not replaced, while own.jar checks that an unrelated one stays.
  fakes::write_file(folder / "mods" / own_mod, "own");
  // Taken after the own mod is written, so the listing afterwards must match it exactly, and a new
  // top-level folder brought in by the overrides would show.
  const auto before = fakes::entry_names(folder);
  auto into = installer::install_curseforge_zip_into_profile(app, existing.id, zip.string());
  ASSERT_FALSE(into);
  EXPECT_EQ(into.error(), refusal);
  EXPECT_EQ(fakes::entry_names(folder), before) << "the overrides are undone";
  EXPECT_EQ(fakes::entry_names(folder / "mods"), std::vector<std::string>{own_mod});
  EXPECT_EQ(fakes::read_file(folder / "mods" / own_mod), "own");
  ASSERT_TRUE(services::game::profiles::delete_profile(existing.id));
}

// A mod's link comes from its file record when that holds a usable one, and from the download-url
// route when it does not. The checks pin which requests are made, which links are trimmed and what
// an error tells about the file.
TEST(CurseforgeModResolution, LinkRoutesAndTheirMessages) {
  fakes::IsolatedHome home;
  CurseforgeProxyFake fake;
  const std::string url = fake.host_file("a.jar", "a");
  const std::string record = "/mods/1/files/2";
  fake.answer(record, {{"data", CurseforgeProxyFake::file_record(2, "dir/a.jar", " " + url)}});
  auto direct = installer::resolve_mod_download(1, 2);
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->url, " " + url) << "a usable record link is used as sent";
  // The record alone was asked: a usable link there saves the second request.
  EXPECT_EQ(fake.proxy_targets(), std::vector<std::string>{record});

  for (std::optional<std::string> unusable :
       {std::optional<std::string>(), std::optional<std::string>(" ")}) {
    fake.answer(record, {{"data", CurseforgeProxyFake::file_record(2, "a.jar", unusable)}});
    fake.answer(record + "/download-url", {{"data", " " + url + "\n"}});
    auto routed = installer::resolve_mod_download(1, 2);
    ASSERT_TRUE(routed);
    EXPECT_EQ(routed->url, url) << "the download-url link is trimmed";
  }
  // Now both routes come up empty, the record still holding the link of one space. The message
  // joins the fallback's own cause to a fixed beginning, and the file name survives because the
  // record was read.
  fake.answer(record + "/download-url", {{"data", "  "}});
  auto blank = installer::resolve_mod_download(1, 2);
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().message,
            "downloadUrl отсутствует и /download-url недоступен: CurseForge "
            "не вернул ссылку на скачивание.");
  EXPECT_EQ(blank.error().file_name, "a.jar");
  // A response body is added after the status, as in 500 Internal Server Error: down; the 404
  // below has no body and so no such ending.
  fake.answer_status(record + "/download-url", 500, "down");
  EXPECT_EQ(installer::resolve_mod_download(1, 2).error().message,
            "downloadUrl отсутствует и /download-url недоступен: CurseForge API вернул ошибку 500 "
            "Internal Server Error: down");
  // Without the record the name is unknown, so file_name is empty, which shows up as fileName null
  // in the install result of the next test.
  fake.answer_status(record, 404);
  auto missing = installer::resolve_mod_download(1, 2);
  EXPECT_EQ(missing.error().message,
            "Метаданные файла: CurseForge API вернул ошибку 404 Not Found");
  EXPECT_FALSE(missing.error().file_name);

  // The name is cut to its last part; an empty one, . or .. and bytes that are not UTF-8, such as
  // FF, become mod.jar. The single-file download refuses an empty name, . and .. instead of
  // replacing them.
  for (const auto& [name, saved] :
       std::vector<std::pair<std::string, std::string>>{{"folder/name.jar", "name.jar"},
                                                        {"", "mod.jar"},
                                                        {"a/..", "mod.jar"},
                                                        {".", "mod.jar"},
                                                        {"bad\xFF.jar", "mod.jar"}})
    EXPECT_EQ(installer::saved_mod_name(name), saved) << name;
  EXPECT_EQ(
      installer::download_mod_jar(fake.server.url("/cdn/none"), home.path() / "m/x.jar").error(),
      "Сервер вернул 404 Not Found при скачивании " + fake.server.url("/cdn/none"));
  // The parent folder m is not made by the test, so the download has to create it.
  ASSERT_TRUE(installer::download_mod_jar(url, home.path() / "m/x.jar"));
  EXPECT_EQ(fakes::read_file(home.path() / "m/x.jar"), "a");
}

// Runs the core without an app handle, collecting its progress through the callback. One failing
// mod does not fail the install: a result comes back, with success false and the mod listed in it.
TEST(CurseforgeInstaller, CoreEventLogWithOneFailedMod) {
  fakes::IsolatedHome home;
  CurseforgeProxyFake fake;
  fake.publish_file(1, 10, "one.jar", "1");
  fake.answer_status("/mods/2/files/20", 404);
  // The link of this mod is offered by the download-url route, so the install also takes the
  // fallback, and the folder dir is dropped on saving.
  fake.publish_file(3, 30, "dir/three.jar", "333", CurseforgeProxyFake::Link::download_url_only);
  const fs::path zip = home.path() / "pack.zip";
  // Four files are listed but 4/40 is not required, so the total is 3. The spaces around Named
  // show that the result repeats the manifest's name as written.
  fakes::write_file(
      zip,
      make_zip({{"manifest.json", manifest_of({manifest_file(1, 10), manifest_file(2, 20),
                                               manifest_file(3, 30), manifest_file(4, 40, false)},
                                              "  Named  ")
                                      .dump()},
                {"overrides/config/x.cfg", "x"}}));
  std::vector<installer::InstallProgress> log;
  services::game::runtime::cancel_running_jobs();  // from before: no effect on this install
  // The job begins after the cancel call, which is why the install is not stopped. In the opposite
  // order, as in the overrides test, the work ends with Загрузка отменена пользователем.
  fakes::CommandJob job;
  // The last argument is 1 here, where the log is compared in exact order; the tests that pass 8
  // do not compare the order of progress messages.
  auto result = installer::install_curseforge_zip(
      [&](const installer::InstallProgress& p) { log.push_back(p); }, zip, home.path() / "inst", 1);
  ASSERT_TRUE(result) << result.error();
  std::vector<std::tuple<std::string, std::string, std::uint32_t, std::uint32_t>> seen;
  for (const auto& p : log) seen.emplace_back(p.phase, p.message, p.current, p.total);
  // The count moves just for saved mods: mod 2 fails without a files event of its own, so
  // three.jar is 2 of 3, and done reports 2 of 3 with one failure.
  EXPECT_EQ(seen,
            (decltype(seen){
                {"start", "Чтение manifest.json", 0, 0},
                {"overrides", "Распаковка overrides/", 0, 0},
                {"overrides", "Распаковано файлов overrides: 1", 1, 1},
                {"files", "Загрузка модов (0/3)", 0, 3},
                {"files", "one.jar", 1, 3},
                {"files", "three.jar", 2, 3},
                {"done", "Установка завершена с предупреждениями: не скачано 1 мод(ов)", 2, 3}}));
  // Compared as text, so the field names, their order and the null for a file name that was never
  // read are fixed here; a change to one of them changes this string.
  EXPECT_EQ(
      ::json::to_document(*result).dump(),
      R"({"name":"  Named  ","minecraftVersion":"1.20.1","loader":"forge","loaderVersion":"47.2.0",)"
      R"("loaderId":"forge-47.2.0","modsDownloaded":2,"modsTotal":3,"failedMods":[{"projectId":2,)"
      R"("fileId":20,"fileName":null,"reason":"Метаданные файла: CurseForge API вернул ошибку 404 Not Found"}],)"
      R"("instanceDir":")" +
          (home.path() / "inst").string() + R"(","success":false})");
  EXPECT_EQ(fakes::read_file(home.path() / "inst/mods/three.jar"), "333");
  // An optional mod is skipped before its record is asked for, not just left undownloaded.
  for (const auto& t : fake.proxy_targets()) EXPECT_FALSE(t.starts_with("/mods/4/")) << t;
}

// Two files of the manifest that one name would put on one path (two projects' shared.jar, one
// of them in a folder of its name) refuse the pack by both before any is fetched, a new instance
// removed and an existing one left as it was; one file listed twice is one file, fetched whole.
TEST(CurseforgeInstaller, TwoFilesSavedUnderOneNameAreRefusedAndOneListedTwiceStaysOne) {
  fakes::IsolatedHome home;
  fakes::RecordingAppHandle app;
  CurseforgeProxyFake fake;
  // Each body is 1048576 copies of one letter, so a short write or bytes from another file would
  // show in the comparison.
  const std::string a(1 << 20, 'a'), b(1 << 20, 'b');
  fake.publish_file(1, 10, "shared.jar", a);
  fake.publish_file(2, 20, "lib/shared.jar", b);
  const auto pack = [&](const std::string& name, const Json& files) {
    const fs::path zip = home.path() / name;
    fakes::write_file(zip, make_zip({{"manifest.json", manifest_of(files).dump()},
                                     {"overrides/config/kept.txt", "k"}}));
    return zip;
  };

  // Both save as shared.jar, since the lib/ of the second is dropped, and would meet at
  // mods/shared.jar though their project and file ids differ.
  const fs::path twins = pack("twins.zip", {manifest_file(1, 10), manifest_file(2, 20)});
  const std::string refusal =
      "Не удалось сохранить мод mods/shared.jar: projectID=1 fileID=10 и projectID=2 fileID=20 "
      "легли бы в один файл";
  auto made = installer::install_curseforge_zip_as_new_profile(app, twins.string());
  ASSERT_FALSE(made) << "one mod was written over the other";
  EXPECT_EQ(made.error(), refusal);
  EXPECT_EQ(cf_installer_instance_count(), 0u);
  expect_refused_into_existing(app, twins, refusal, "shared.jar");
  // This looks at requests to the file host. The records may well have been asked from the proxy,
  // as the file names come from there.
  EXPECT_TRUE(fake.file_requests().empty()) << "nothing is fetched for a refused pack";

  // The same project and file twice is no conflict. Both entries count, so mods_downloaded is 2
  // while the folder holds one file.
  const fs::path twice = pack("twice.zip", {manifest_file(1, 10), manifest_file(1, 10)});
  auto result = installer::install_curseforge_zip([](const installer::InstallProgress&) {}, twice,
                                                  home.path() / "inst", 8);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->mods_downloaded, 2u);
  EXPECT_EQ(fakes::read_file(home.path() / "inst/mods/shared.jar"), a)
      << "one download whole, never a mix";
  EXPECT_EQ(fakes::entry_names(home.path() / "inst/mods"), std::vector<std::string>{"shared.jar"})
      << "no temporary file is left beside it";
}

// The mods' names are known before any is fetched: two that a disk ignoring letter case makes
// one, or one that would take an override's place under another spelling, refuse the pack by
// both names, fetch nothing and leave nothing. Where the disk keeps them apart, all land.
TEST(CurseforgeInstaller, ModsTheDiskMakesOneWithAnotherFileAreRefusedBeforeAnyDownload) {
  fakes::IsolatedHome home;
  fakes::RecordingAppHandle app;
  CurseforgeProxyFake fake;
  fake.publish_file(1, 10, "A.jar", "upper");
  fake.publish_file(2, 20, "a.jar", "lower");
  fake.publish_file(3, 30, "over.jar", "mod");
  const auto pack = [&](const std::string& name, const Json& files,
                        std::vector<curseforge_test::ZipEntry> entries) {
    entries.insert(entries.begin(), {"manifest.json", manifest_of(files).dump()});
    const fs::path zip = home.path() / name;
    fakes::write_file(zip, make_zip(entries));
    return zip;
  };
  // landed lists what must be on disk when names differing in case stay apart, refusal what is
  // said when they do not. The message starts with the mod that cannot be saved and ends with the
  // file whose place it would take.
  const struct {
    const char* name;
    fs::path zip;
    std::map<std::string, std::string> landed;
    std::string refusal;
  } cases[] = {
      {"two mods",
       pack("two.zip", {manifest_file(1, 10), manifest_file(2, 20)},
            {{"overrides/config/kept.txt", "k"}}),
       {{"mods/A.jar", "upper"}, {"mods/a.jar", "lower"}, {"config/kept.txt", "k"}},
       "Не удалось сохранить мод mods/a.jar: на этом диске это тот же файл, что и mods/A.jar"},
      {"a mod over an override",
       pack("over.zip", Json::array({manifest_file(3, 30)}),
            {{"overrides/mods/Over.jar", "override"}}),
       {{"mods/Over.jar", "override"}, {"mods/over.jar", "mod"}},
       "Не удалось сохранить мод mods/over.jar: на этом диске это тот же файл, что и "
       "mods/Over.jar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The first pass uses the real disk under the temporary home and expects A.jar and a.jar
      // side by side, so it needs a file system that tells letter case apart.
      auto made = installer::install_curseforge_zip_as_new_profile(app, c.zip.string());
      ASSERT_TRUE(made) << made.error();
      EXPECT_TRUE(made->second.success);
      for (const auto& [path, bytes] : c.landed)
        EXPECT_EQ(fakes::read_file(fs::path(made->first.directory) / path), bytes) << path;
      ASSERT_TRUE(services::game::profiles::delete_profile(made->first.id));
    }
    const std::size_t instances = cf_installer_instance_count();
    // The install above did fetch its mods and the request list keeps growing, so the refusals are
    // measured against this count and not against zero.
    const std::size_t fetched = fake.file_requests().size();
    // In force until the end of this round, covering both refused installs; the next case starts
    // its ordinary install with the real rules again.
    fakes::FatRulesDisk disk(fakes::FatRulesDisk::Case::insensitive);
    auto refused = installer::install_curseforge_zip_as_new_profile(app, c.zip.string());
    ASSERT_FALSE(refused) << "one file silently took the other's place";
    EXPECT_EQ(refused.error(), c.refusal);
    EXPECT_EQ(cf_installer_instance_count(), instances);

    expect_refused_into_existing(app, c.zip, c.refusal, "own.jar");
    EXPECT_EQ(fake.file_requests().size(), fetched) << "nothing is fetched for a refused pack";
  }
}

// One pack with a blank name, no loader and no required mod goes into a new instance, a second new
// one and an existing one; then packs that cannot be installed must add no instance.
TEST(CurseforgeInstaller, NewAndExistingInstances) {
  fakes::IsolatedHome home;
  fakes::RecordingAppHandle app;
  CurseforgeProxyFake fake;
  const fs::path zip = home.path() / "My Pack.zip";
  fakes::write_file(
      zip,
      make_zip(
          {{"manifest.json",
            manifest_of(Json::array({manifest_file(4, 40, false)}), " ", Json::array()).dump()},
           {"overrides/resourcepacks/r.zip", "rr"},
           {"overrides/shaderpacks/s.zip", "s"}}));
  auto made = installer::install_curseforge_zip_as_new_profile(app, "file://" + zip.string());
  ASSERT_TRUE(made) << made.error();
  // The manifest's name is blank, so the archive's name without .zip takes its place.
  EXPECT_EQ(made->first.name, "My Pack");
  EXPECT_EQ(made->first.loader, "vanilla");
  EXPECT_EQ(made->first.resourcepacks_count, 1u);
  EXPECT_EQ(made->first.shaderpacks_count, 1u);
  // Two bytes of r.zip and one of s.zip make 3; the instance's own config.json is not counted in.
  EXPECT_EQ(made->first.total_size_bytes, 3u);
  EXPECT_EQ(made->second.mods_total, 0u);
  EXPECT_TRUE(made->second.success);
  EXPECT_FALSE(made->second.loader_id);
  // The first start carries null counters and precedes the core's own events, which carry numbers.
  // Two overrides give 2 of 2, and the optional mod leaves the files step with nothing to do.
  EXPECT_EQ(
      cf_installer_payloads(app),
      (std::vector<Json>{progress_payload("start", nullptr, nullptr, "Чтение manifest.json"),
                         progress_payload("start", 0, 0, "Чтение manifest.json"),
                         progress_payload("overrides", 0, 0, "Распаковка overrides/"),
                         progress_payload("overrides", 2, 2, "Распаковано файлов overrides: 2"),
                         progress_payload("files", 0, 0, "Нет модов для загрузки"),
                         progress_payload("done", 0, 0, "Установка CurseForge-сборки завершена")}));
  EXPECT_TRUE(fake.server.requests().empty());
  // Installed again, beside the first: the second shows its folder's name.
  auto again = installer::install_curseforge_zip_as_new_profile(app, zip.string());
  ASSERT_TRUE(again) << again.error();
  // The instance's name gains the suffix, in the summary and in config.json, while the result
  // keeps the pack's name.
  EXPECT_EQ(again->first.name, "My Pack-1");
  EXPECT_EQ(again->second.name, "My Pack");
  EXPECT_EQ(Json::parse(fakes::read_file(fs::path(again->first.directory) / "config.json"))["name"],
            "My Pack-1");

  // Version and loader differ from the pack's, so a config rewritten by the install could not go
  // unnoticed.
  auto existing = services::game::profiles::create_profile_impl({.name = "Old",
                                                                 .game_version = "1.16.5",
                                                                 .loader = "fabric",
                                                                 .loader_version = "0.14",
                                                                 .icon_source_path = {},
                                                                 .initial_settings = {}});
  ASSERT_TRUE(existing);
  const fs::path folder = *services::game::settings::instance_dir(existing->id);
  const std::string config = fakes::read_file(folder / "config.json");
  auto into = installer::install_curseforge_zip_into_profile(app, existing->id, zip.string());
  ASSERT_TRUE(into) << into.error();
  EXPECT_EQ(into->minecraft_version, "1.20.1");
  EXPECT_EQ(fakes::read_file(folder / "config.json"), config) << "the instance's config stays";
  EXPECT_EQ(fakes::read_file(folder / "resourcepacks/r.zip"), "rr");

  EXPECT_EQ(installer::install_curseforge_zip_into_profile(app, "ghost", zip.string()).error(),
            "Папка сборки не найдена");
  // Baseline for the three failures below; the earlier installs have already left instances.
  const std::size_t before = cf_installer_instance_count();
  EXPECT_EQ(installer::install_curseforge_zip_as_new_profile(app, (home.path() / "no.zip").string())
                .error(),
            "Файл .zip CurseForge не найден");
  fakes::write_file(home.path() / "bad.zip", make_zip({{"readme.txt", "x"}}));
  EXPECT_EQ(
      installer::install_curseforge_zip_as_new_profile(app, (home.path() / "bad.zip").string())
          .error(),
      "В архиве CurseForge нет manifest.json");
  EXPECT_EQ(cf_installer_instance_count(), before) << "no instance for a pack that cannot be read";
  const fs::path bomb = home.path() / "bomb.zip";
  // This manifest reads well, so the failure comes in the overrides step and not before: 5 MiB of
  // one letter shrinks to very little in the archive.
  fakes::write_file(bomb, make_zip({{"manifest.json", manifest_of(Json::array()).dump()},
                                    {"overrides/huge.bin", std::string(5u << 20, 'z')}}));
  EXPECT_TRUE(installer::install_curseforge_zip_as_new_profile(app, bomb.string())
                  .error()
                  .starts_with("Ошибка распаковки override: архив bomb.zip при распаковке"));
  EXPECT_EQ(cf_installer_instance_count(), before) << "no instance for a pack past its bounds";
}

// The download-url route is preferred here and the file record is the fallback, the reverse of mod
// resolution. Later calls reuse answers set by earlier ones, so the order of these steps matters.
TEST(CurseforgeModpackDownload, LinksArchiveAndIcon) {
  fakes::IsolatedHome home;
  fakes::RecordingAppHandle app;
  CurseforgeProxyFake fake;
  const installer::ModpackDownloadRequest request{
      .mod_id = 9, .file_id = 90, .filename = "folder/Pack-1.0.zip", .icon_url = std::nullopt};
  fake.answer("/mods/9/files/90/download-url", {{"data", "  "}});
  fake.answer("/mods/9/files/90",
              {{"data", CurseforgeProxyFake::file_record(90, "p.zip", std::nullopt)}});
  EXPECT_EQ(installer::download_curseforge_modpack_and_import(app, request).error(),
            "CurseForge не вернул ссылку на скачивание сборки.");
  // When both routes fail, the error of the fallback is the one reported: the 500 of the record
  // and not the 404 of the link.
  fake.answer_status("/mods/9/files/90/download-url", 404);
  fake.answer_status("/mods/9/files/90", 500, "record down");
  EXPECT_EQ(installer::download_curseforge_modpack_and_import(app, request).error(),
            "CurseForge API вернул ошибку 500 Internal Server Error: record down");

  // A pack whose manifest cannot be read: neither the archive nor an instance is left.
  const std::string broken = make_zip({{"manifest.json", "{}"}});
  // The download-url route still answers 404 from above, so the archive is found through the
  // record.
  fake.answer(
      "/mods/9/files/90",
      {{"data", CurseforgeProxyFake::file_record(90, "p.zip", fake.host_file("p.zip", broken))}});
  const std::size_t before = cf_installer_instance_count();
  services::game::runtime::cancel_running_jobs();  // from before the command's job began
  fakes::CommandJob job;
  auto failed = installer::download_curseforge_modpack_and_import(app, request);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Ошибка разбора manifest.json: ")) << failed.error();
  EXPECT_EQ(cf_installer_instance_count(), before);
  // The folder itself stays and just its contents go: is_empty throws for a path that does not
  // exist.
  const fs::path tmp = *services::game::cache::tmp_cache_dir() / "curseforge_modpacks";
  EXPECT_TRUE(fs::is_empty(tmp)) << "a failed install removes the archive too";

  // A pack without a name is named after its archive, T-Pack-1.0.zip; the overrides bring an
  // icon.png and the logo answers 404: the summary shows the pack's icon.
  const std::string pack = make_zip(
      {{"manifest.json", manifest_of(Json::array(), " ").dump()}, {"overrides/icon.png", "png"}});
  // The record still links the broken pack, so a successful import proves that the download-url
  // link is preferred.
  fake.answer("/mods/9/files/90/download-url", {{"data", fake.host_file("q.zip", pack)}});
  auto with_icon = request;
  // Nothing is registered at this path, so the logo request gets 404; that must not fail the
  // import.
  with_icon.icon_url = fake.server.url("/cdn/no-logo.png");
  auto imported = installer::download_curseforge_modpack_and_import(app, with_icon);
  ASSERT_TRUE(imported) << imported.error();
  // The folder and .zip are dropped from folder/Pack-1.0.zip, and the size check asks for at least
  // one character before the dash.
  EXPECT_TRUE(imported->name.ends_with("-Pack-1.0")) << imported->name;
  EXPECT_GT(imported->name.size(), std::string("-Pack-1.0").size());
  EXPECT_EQ(imported->icon_path, imported->directory + "/icon.png");
  EXPECT_TRUE(fs::is_empty(tmp)) << "the archive is removed after a successful install";
  // An empty file name is replaced by pack, again behind a prefix.
  with_icon.filename = "";
  auto unnamed = installer::download_curseforge_modpack_and_import(app, with_icon);
  ASSERT_TRUE(unnamed) << unnamed.error();
  EXPECT_TRUE(unnamed->name.ends_with("-pack")) << unnamed->name;
  // The recorder has kept events since the first call, so front is the earliest: the download is
  // announced with null counters.
  EXPECT_EQ(Json::parse(app.events_named("curseforge-install-progress").front().payload),
            progress_payload("start", nullptr, nullptr, "Скачивание архива CurseForge…"));
}

// The large body comes without a length, so the mod bound is met midway through the download. That
// mod is listed as failed, and the other one is still installed.
TEST(CurseforgeInstaller, AModPastItsBoundFailsAloneAndLeavesNoFile) {
  using fakes::Reply;
  fakes::IsolatedHome home;
  CurseforgeProxyFake fake;
  fake.publish_file(1, 10, "small.jar", "s");
  fake.answer("/mods/2/files/20",
              {{"data", CurseforgeProxyFake::file_record(20, "huge.jar",
                                                         fake.server.url("/cdn/huge.jar"))}});
  fake.server.on_get("/cdn/huge.jar", {Reply::generated(2 * fakes::GiB, Reply::Length::unknown)});
  const fs::path zip = home.path() / "pack.zip";
  fakes::write_file(zip,
                    make_zip({{"manifest.json",
                               manifest_of({manifest_file(1, 10), manifest_file(2, 20)}).dump()}}));
  const fakes::PeakMemory peak;
  auto result = installer::install_curseforge_zip([](const installer::InstallProgress&) {}, zip,
                                                  home.path() / "inst", 8);
  RecordProperty("peak_mib", std::to_string(peak.growth() / fakes::MiB));
  ASSERT_TRUE(result) << result.error();
  EXPECT_LT(peak.growth(), fakes::FLAT_MEMORY);
  EXPECT_EQ(result->mods_downloaded, 1u);
  ASSERT_EQ(result->failed_mods.size(), 1u);
  EXPECT_EQ(result->failed_mods[0].reason, "Файл huge.jar больше 512 МиБ");
  EXPECT_EQ(fakes::entry_names(home.path() / "inst/mods"), std::vector<std::string>{"small.jar"})
      << "the genuine mod arrives whole and the refused one leaves no temporary file";
  EXPECT_EQ(fakes::read_file(home.path() / "inst/mods/small.jar"), "s");
}

// The body is 2 GiB + 1, one byte over the bound. The refusal leaves neither an instance nor a
// file in the archive folder, and the memory check shows that the body was not gathered in memory.
TEST(CurseforgeModpackDownload, AnArchivePastItsBoundIsRefusedAtItsLength) {
  fakes::IsolatedHome home;
  fakes::RecordingAppHandle app;
  CurseforgeProxyFake fake;
  fake.server.on_get("/cdn/huge.zip", {fakes::Reply::generated(2 * fakes::GiB + 1)});
  fake.answer("/mods/9/files/90/download-url", {{"data", fake.server.url("/cdn/huge.zip")}});
  const std::size_t before = cf_installer_instance_count();
  const fakes::PeakMemory peak;
  auto refused = installer::download_curseforge_modpack_and_import(
      app, {.mod_id = 9, .file_id = 90, .filename = "huge.zip", .icon_url = std::nullopt});
  RecordProperty("peak_mib", std::to_string(peak.growth() / fakes::MiB));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Архив CurseForge больше 2 ГиБ");
  EXPECT_LT(peak.growth(), fakes::FLAT_MEMORY);
  EXPECT_EQ(cf_installer_instance_count(), before);
  EXPECT_TRUE(
      fakes::entry_names(*services::game::cache::tmp_cache_dir() / "curseforge_modpacks").empty());
}

}  // namespace
