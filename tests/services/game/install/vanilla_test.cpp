/*
 * Installs a small made-up vanilla version from the loopback server and checks the files, the
 * requests, the console lines and the progress figures. serve_version publishes the version JSON
 * with its client jar, libraries, natives and assets, and keeps the asset hashes so that tests can
 * replace single answers afterwards. The version JSON is stored last and marks a finished install,
 * which is why many checks ask whether it exists. The later tests install from JSON text or from a
 * local file, and cover the writing of a base version's JSON.
 */
#include "services/game/install/vanilla.hpp"

#include "infra/fill.hpp"
#include "install_fixture.hpp"
#include "services/game/version_remove/details.hpp"
#include "services/game/versions/install_state.hpp"
#include "services/game/versions/installed_versions.hpp"
#include "zip_builder.hpp"

namespace {

using namespace install_test;
using infra::fill;
namespace install = services::game::install;
using nlohmann::json;

// Both counts lie above the limit of twelve parallel downloads, so either group is large enough to
// fill it.
constexpr int LIBRARY_COUNT = 20;
constexpr int ASSET_COUNT = 20;

class VanillaInstall : public InstallFixture {
 protected:
  // A version with many libraries, one library for another system, one native jar and an asset
  // index; every file is served by the fake. Gives the version JSON text as served.
  std::string serve_version(std::uint64_t* total = nullptr) {
    // When given, total receives the size the install is expected to announce. Call this once in a
    // test: sum and asset_hashes are members that keep growing.
    const std::string client = "client-jar-bytes";
    // Served without a pause. The client jar is fetched before the parallel part, so with
    // hold_for_peak set a paused answer would wait for eleven companions that do not come.
    serve("/client.jar", client);
    json libraries = json::array();
    for (int i = 0; i < LIBRARY_COUNT; ++i) {
      const std::string bytes = fill("library {}", i);
      const std::string path = fill("com/example/lib{}/1.0/lib{}-1.0.jar", i, i);
      serve("/maven/" + path, bytes, 150ms);
      libraries.push_back({{"name", fill("com.example:lib{}:1.0", i)},
                           {"downloads",
                            {{"artifact",
                              {{"path", path},
                               {"url", server.url("/maven/" + path)},
                               {"sha1", sha1_of(bytes)},
                               {"size", bytes.size()}}}}}});
      sum += bytes.size();
    }
    // Allowed on Windows only, so the install must neither request it nor count its 1000 bytes in
    // the total.
    libraries.push_back(
        {{"name", "com.example:elsewhere:1.0"},
         {"rules", json::array({{{"action", "allow"}, {"os", {{"name", "windows"}}}}})},
         {"downloads",
          {{"artifact",
            {{"path", "elsewhere.jar"},
             {"url", server.url("/maven/elsewhere.jar")},
             {"size", 1000}}}}}});
    // A link among the libraries is passed over; the files after it still come.
    const std::string native = make_zip({{"META-INF/MANIFEST.MF", "m"},
                                         {"liblwjgl.so", "native code"},
                                         {"linux", "", false, "linux-x64"},
                                         {"linux/libglfw.so", "more native code"}});
    serve("/maven/lwjgl-natives-linux.jar", native, 150ms);
    libraries.push_back({{"name", "org.lwjgl:lwjgl:3.3.1"},
                         {"natives", {{"linux", "natives-linux"}}},
                         {"downloads",
                          {{"classifiers",
                            {{"natives-linux",
                              {{"path", "org/lwjgl/lwjgl-natives-linux.jar"},
                               {"url", server.url("/maven/lwjgl-natives-linux.jar")},
                               {"sha1", sha1_of(native)},
                               {"size", native.size()}}}}}}}});
    sum += native.size();

    json objects = json::object();
    for (int i = 0; i < ASSET_COUNT; ++i) {
      const std::string bytes = fill("asset {}", i);
      const std::string hash = sha1_of(bytes);
      // Assets are addressed by content: the first two characters of the hash name the folder, the
      // whole hash names the file. The same layout is used under assets/objects on disk.
      serve("/QUARNEL_MOJANG_RESOURCES_URL/" + hash.substr(0, 2) + "/" + hash, bytes, 150ms);
      objects[fill("minecraft/sounds/{}.ogg", i)] = {{"hash", hash}, {"size", bytes.size()}};
      asset_hashes.push_back(hash);
    }
    // A hash of one character is too short for the two-character folder. Nothing is served for it,
    // and the install has to succeed all the same.
    objects["broken"] = {{"hash", "a"}, {"size", 1}};
    serve("/indexes/5.json", json{{"objects", objects}}.dump());

    json version = {
        {"id", "1.20.1"},
        {"custom", "a key the records do not know"},
        {"mainClass", "net.minecraft.client.main.Main"},
        {"downloads",
         {{"client",
           {{"url", server.url("/client.jar")},
            {"sha1", sha1_of(client)},
            {"size", client.size()}}}}},
        {"libraries", libraries},
        {"assetIndex", {{"id", "5"}, {"url", server.url("/indexes/5.json")}, {"totalSize", 500}}}};
    // The assets enter with the 500 the index reference declares, not with their real size. The
    // libraries give 190 bytes (ten of 9 and ten of 10), the client jar 16, and the native jar its
    // own size.
    if (total) *total = sum + client.size() + 500;
    // Formatting of its own, to show the stored text is the served text.
    const std::string text = version.dump(3) + "\n";
    serve("/versions/1.20.1.json", text);
    return text;
  }

  std::uint64_t sum = 0;
  std::vector<std::string> asset_hashes;
};

TEST_F(VanillaInstall, InstallsVerifiedFilesTwelveAtATimeAndWritesTheJsonLast) {
  // Must be set before serve_version, because serve decides when it registers a file whether the
  // answer waits for the peak.
  hold_for_peak = 12;
  std::uint64_t total = 0;
  const std::string text = serve_version(&total);
  const std::string url = server.url("/versions/1.20.1.json");

  // Runs the install on an empty home; the further runs below build on the files it leaves.
  auto done = install::install_version(app, "1.20.1", url);
  ASSERT_TRUE(done.has_value()) << done.error();

  EXPECT_EQ(fakes::read_file(root / "1.20.1.jar"), "client-jar-bytes");
  for (int i = 0; i < LIBRARY_COUNT; ++i)
    EXPECT_EQ(
        fakes::read_file(root / "libraries" / fill("com/example/lib{}/1.0/lib{}-1.0.jar", i, i)),
        fill("library {}", i));
  EXPECT_EQ(fakes::read_file(root / "versions/1.20.1/natives/liblwjgl.so"), "native code");
  EXPECT_EQ(fakes::read_file(root / "versions/1.20.1/natives/linux/libglfw.so"),
            "more native code");
  EXPECT_FALSE(fs::exists(root / "versions/1.20.1/natives/META-INF"));
  for (const auto& hash : asset_hashes)
    EXPECT_TRUE(fs::is_regular_file(root / "assets/objects" / hash.substr(0, 2) / hash)) << hash;
  EXPECT_TRUE(fs::is_regular_file(root / "assets/indexes/5.json"));
  EXPECT_EQ(fakes::read_file(root / "versions/1.20.1/1.20.1.json"), text);
  EXPECT_EQ(server.count("GET", "/maven/elsewhere.jar"), 0u);
  // Exactly twelve: fewer would mean the limit was not used, more that it was not kept.
  EXPECT_EQ(server.peak_in_flight(), 12u);

  // The whole list is compared, so the order of the steps is fixed too: client jar, libraries with
  // natives, assets, and only then the version JSON.
  EXPECT_EQ(console_lines(),
            (std::vector<std::string>{
                "[Vanilla] Начало установки версии 1.20.1\nURL манифеста: " + url,
                fill("[Vanilla] Итоговый размер загрузки (jar+lib+natives+assets): {} байт", total),
                "[Vanilla] Загрузка клиентского JAR в " + (root / "1.20.1.jar").string(),
                "[Vanilla] Загрузка библиотек и natives (параллельно)",
                "[Vanilla] Загрузка ассетов из " + server.url("/indexes/5.json"),
                "[Vanilla] Сохранение json-описания версии и финализация установки",
            }));
  auto progress = app.events_named("download-progress");
  ASSERT_FALSE(progress.empty());
  auto last = json::parse(progress.back().payload);
  EXPECT_EQ(last.at("version_id"), "1.20.1");
  EXPECT_EQ(last.at("total"), total);

  // Present files cost no request the second time; only the version JSON is fetched again.
  const std::size_t before = server.requests().size();
  ASSERT_TRUE(install::install_version(app, "1.20.1", url).has_value());
  EXPECT_EQ(server.requests().size(), before + 1);

  // With the index stored, the objects that went missing are the only ones fetched again.
  for (const std::size_t i : {3u, 11u})
    fs::remove(root / "assets/objects" / asset_hashes[i].substr(0, 2) / asset_hashes[i]);
  const std::size_t before_missing = server.requests().size();
  ASSERT_TRUE(install::install_version(app, "1.20.1", url).has_value());
  EXPECT_EQ(server.requests().size(), before_missing + 3);  // the version JSON and two objects
  for (const std::size_t i : {3u, 11u})
    EXPECT_EQ(server.count("GET", "/QUARNEL_MOJANG_RESOURCES_URL/" + asset_hashes[i].substr(0, 2) +
                                      "/" + asset_hashes[i]),
              2u);

  // A damaged library stays through a plain installation; a repair fetches just that one again.
  const fs::path damaged = root / "libraries/com/example/lib3/1.0/lib3-1.0.jar";
  // Differs from "library 3" in length as well as in content, and a plain install still keeps it:
  // there, being present is enough.
  fakes::write_file(damaged, "damaged");
  ASSERT_TRUE(install::install_version(app, "1.20.1", url).has_value());
  EXPECT_EQ(fakes::read_file(damaged), "damaged");
  const std::size_t before_repair = server.requests().size();
  // With verified, present libraries are checked before they are kept. The other nineteen and the
  // native jar pass and cost no request.
  ASSERT_TRUE(install::install_version(app, "1.20.1", url, install::PresentLibraries::verified)
                  .has_value());
  EXPECT_EQ(fakes::read_file(damaged), "library 3");
  EXPECT_EQ(server.requests().size(), before_repair + 2);  // the version JSON and lib3
}

// A removal asked for while the assets come, the client jar already in place: refused, so the
// version ends installed whole; once the installation is over it removes the version whole.
TEST_F(VanillaInstall, AVersionIsNotRemovedWhileItInstalls) {
  namespace remove = services::game::version_remove;
  serve_version();
  const std::string& hash = asset_hashes[0];
  // Stays empty until the handler runs, so the test can tell a refused removal from one that was
  // never tried.
  std::optional<std::expected<void, std::string>> removal;
  // Replaces the plain answer for the first asset. The removal runs inside the handler, while the
  // install is still waiting for this very download, so the two are sure to overlap. The reply
  // carries the usual bytes, as the hash must still match.
  server.on("GET", "/QUARNEL_MOJANG_RESOURCES_URL/" + hash.substr(0, 2) + "/" + hash,
            [&](const fakes::RecordedRequest&) {
              removal = remove::delete_minecraft_installation(app, "vanilla", "1.20.1",
                                                              remove::VersionDeleteScope::all);
              return fakes::Reply::ok("asset 0");
            });

  auto done = install::install_version(app, "1.20.1", server.url("/versions/1.20.1.json"));
  ASSERT_TRUE(done.has_value()) << done.error();
  ASSERT_TRUE(removal.has_value());
  // Gives a readable word if the removal went through, as there would be no error to read.
  EXPECT_EQ(*removal ? "removed" : removal->error(),
            "Версия 1.20.1 сейчас устанавливается. Дождитесь конца установки или отмените её.");
  EXPECT_TRUE(fs::is_regular_file(root / "1.20.1.jar"));
  EXPECT_TRUE(fs::is_regular_file(root / "versions/1.20.1/1.20.1.json"));

  // The same call as in the handler, now accepted because the install has ended.
  ASSERT_TRUE(remove::delete_minecraft_installation(app, "vanilla", "1.20.1",
                                                    remove::VersionDeleteScope::all));
  EXPECT_FALSE(fs::exists(root / "1.20.1.jar"));
  EXPECT_FALSE(fs::exists(root / "versions/1.20.1"));
}

TEST_F(VanillaInstall, AFailedAssetLeavesNoVersionJson) {
  serve_version();
  const std::string& hash = asset_hashes[7];
  // Has to follow serve_version, whose answer for this asset it replaces.
  server.on_get("/QUARNEL_MOJANG_RESOURCES_URL/" + hash.substr(0, 2) + "/" + hash,
                {fakes::Reply::status_only(403, "forbidden")});

  auto done = install::install_version(app, "1.20.1", server.url("/versions/1.20.1.json"));
  ASSERT_FALSE(done.has_value());
  // The status of the refused download must reach the caller in the error text.
  EXPECT_NE(done.error().find("403"), std::string::npos) << done.error();
  EXPECT_TRUE(fs::is_regular_file(root / "1.20.1.jar"));
  // The libraries and the client jar may remain after a failure, but the JSON may not be there, as
  // it would make the version count as installed.
  EXPECT_FALSE(fs::exists(root / "versions/1.20.1/1.20.1.json"));
  // Its jar fetched first makes no installed version: the install is still to be finished.
  EXPECT_EQ(services::game::versions::list_installed_versions(), std::vector<std::string>{});
  EXPECT_EQ(services::game::versions::list_unfinished_versions(),
            (std::vector<std::string>{"1.20.1"}));
}

TEST_F(VanillaInstall, TransfersThatBreakOffAreRetriedAndCountedOnce) {
  std::uint64_t total = 0;
  const std::string text = serve_version(&total);
  // The version document is cut short once, and one asset's connection is reset mid-body.
  server.on_get("/versions/1.20.1.json",
                {fakes::Reply::short_body(text, 100), fakes::Reply::ok(text)});
  const std::string& hash = asset_hashes[7];
  const std::string asset = fill("asset {}", 7);
  server.on_get("/QUARNEL_MOJANG_RESOURCES_URL/" + hash.substr(0, 2) + "/" + hash,
                {fakes::Reply::reset(asset, 3), fakes::Reply::ok(asset)});

  auto done = install::install_version(app, "1.20.1", server.url("/versions/1.20.1.json"));
  ASSERT_TRUE(done.has_value()) << done.error();
  EXPECT_EQ(fakes::read_file(root / "assets/objects" / hash.substr(0, 2) / hash), asset);
  EXPECT_EQ(fakes::read_file(root / "versions/1.20.1/1.20.1.json"), text);

  // Every byte counted once: the figure ends on what arrived, the index's own size aside.
  std::uint64_t asset_bytes = 0;
  // Ten assets of 7 bytes and ten of 8 give 150.
  for (int i = 0; i < ASSET_COUNT; ++i) asset_bytes += fill("asset {}", i).size();
  const auto progress = app.events_named("download-progress");
  ASSERT_FALSE(progress.empty());
  // Holds at every step, not only at the end: if bytes of a broken attempt stayed counted, the
  // retry would add them a second time.
  for (const auto& event : progress) {
    const auto figure = json::parse(event.payload);
    EXPECT_LE(figure.at("downloaded").get<std::uint64_t>(), total);
    EXPECT_LE(figure.at("percent").get<double>(), 100.0);
  }
  // The declared 500 is swapped for the 150 bytes that arrived, so the last figure stays 350 below
  // the announced total.
  EXPECT_EQ(json::parse(progress.back().payload).at("downloaded"), total - 500 + asset_bytes);
}

// Paths and ids taken from a version JSON must stay inside their folders. The addresses /x and /i
// are not served, and the error has to quote the offending "../", so a failed download would not
// satisfy the check.
TEST_F(VanillaInstall, RefusesDownloadedPathsThatLeaveTheirFolder) {
  struct Case {
    const char* name;
    json version;
  };
  const json client = {{"client", {{"url", server.url("/client.jar")}, {"size", 3}}}};
  serve("/client.jar", "jar");
  const std::vector<Case> cases = {
      {"library path",
       {{"downloads", client},
        {"mainClass", "m"},
        {"libraries",
         json::array(
             {{{"name", "a:b:1"},
               {"downloads",
                {{"artifact", {{"path", "../../escape.jar"}, {"url", server.url("/x")}}}}}}})}}},
      {"asset index id",
       {{"downloads", client},
        {"mainClass", "m"},
        {"assetIndex", {{"id", "../5"}, {"url", server.url("/i")}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto done = install::install_version_from_json(app, "1.20.1", c.version.dump());
    ASSERT_FALSE(done.has_value());
    EXPECT_NE(done.error().find("../"), std::string::npos) << done.error();
    EXPECT_FALSE(fs::exists(root / "versions/1.20.1/1.20.1.json"));
  }
  EXPECT_FALSE(fs::exists(root.parent_path() / "escape.jar"));
  // The version id becomes part of paths as well, so it is held to the same rule, even with an
  // otherwise usable JSON.
  EXPECT_FALSE(install::install_version_from_json(app, "../up", json{{"downloads", client}}.dump())
                   .has_value());
}

TEST_F(VanillaInstall, LocalVersionMessages) {
  // With no JSON stored, the message names the expected path, then the cause, and ends with advice
  // to import the version or install it from the list.
  auto missing = install::install_local_version(app, "custom");
  ASSERT_FALSE(missing.has_value());
  const fs::path expected = root / "versions/custom/custom.json";
  EXPECT_TRUE(missing.error().starts_with("Не найден " + expected.string() + ": "))
      << missing.error();
  EXPECT_TRUE(
      missing.error().ends_with(". Импортируйте кастомную версию или установите из списка."));

  // A profile that only inherits has no downloads of its own. It is refused as not vanilla, and
  // the file has to stay as it was.
  const std::string profile = R"({"inheritsFrom":"1.20.1","mainClass":"x"})";
  fakes::write_file(expected, profile);
  auto no_downloads = install::install_local_version(app, "custom");
  ASSERT_FALSE(no_downloads.has_value());
  EXPECT_EQ(no_downloads.error(), "Описание версии не содержит downloads (не ванильная версия)");
  EXPECT_EQ(fakes::read_file(expected), profile);
}

TEST_F(VanillaInstall, LocalVersionWithoutAssetsIsCompletedAndKeepsItsText) {
  serve("/client.jar", "jar");
  // Has neither libraries nor an asset index, and both may be absent. The extra key would be lost
  // if the JSON were rebuilt from known fields, so the comparison below shows the text is kept.
  const std::string text = json{
      {"downloads", {{"client", {{"url", server.url("/client.jar")}, {"size", 3}}}}},
      {"mainClass", "m"},
      {"extra", 1}}.dump();
  fakes::write_file(root / "versions/custom/custom.json", text);
  ASSERT_TRUE(install::install_local_version(app, "custom").has_value());
  EXPECT_EQ(fakes::read_file(root / "custom.jar"), "jar");
  EXPECT_EQ(fakes::read_file(root / "versions/custom/custom.json"), text);
  EXPECT_EQ(console_lines().front(), "[Vanilla] Установка локальной версии custom");
}

// The base JSON marks the base installed: never without its client jar, and written only once.
TEST_F(VanillaInstall, BaseVersionJsonIsWrittenOnlyOnceAndOnlyBesideItsJar) {
  const fs::path versions = root / "versions";
  const install::InstallFolders folders{root, root / "libraries", versions};
  // Called before the jar exists: the refusal names the missing jar, and no JSON is written.
  auto refused = install::ensure_base_version_json(folders, "1.20.1", "first");
  EXPECT_EQ(refused ? "written" : refused.error(),
            "Не найден клиентский JAR базовой версии: " + (root / "1.20.1.jar").string());
  EXPECT_FALSE(fs::exists(versions / "1.20.1/1.20.1.json"));

  fakes::write_file(root / "1.20.1.jar", "client");
  ASSERT_TRUE(install::ensure_base_version_json(folders, "1.20.1", "first").has_value());
  // A second call with other text succeeds without writing, so the JSON already in place wins.
  ASSERT_TRUE(install::ensure_base_version_json(folders, "1.20.1", "second").has_value());
  EXPECT_EQ(fakes::read_file(versions / "1.20.1/1.20.1.json"), "first");
}

}  // namespace
