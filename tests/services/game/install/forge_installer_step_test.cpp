/*
 * Checks how an installer jar gets onto disk, and which ids and addresses are refused before any
 * request goes out. The tests script replies on the loopback server, call ensure or a whole
 * installation, and then compare the jar, the error text, the console lines and the request
 * counts. Routes are cut out of full addresses that depend on the environment, so the fixture's
 * set-up has to run first. No Java runtime is published here, so a test must end before an
 * installer would be started.
 */
#include "services/game/install/forge_installer_step.hpp"

#include "forge_fixture.hpp"
#include "services/game/install/forge.hpp"
#include "services/game/install/forge_installer_source.hpp"
#include "zip_builder.hpp"

namespace {

using namespace install_test;
namespace install = services::game::install;


// A jar past the size below which a download counts as an error page.
std::string big_jar(char fill) { return make_zip({{"a.txt", "a"}}) + std::string(1'000'000, fill); }

class ForgeInstallerStep : public ForgeFixture {
 protected:
  // Settings are built afresh for each call, so only the fallback switch differs between calls.
  // The id stays FORGE_ID even when the address is a NeoForge one, so the result always lands at
  // jar().
  std::expected<fs::path, std::string> ensure(const std::string& url, bool fallback = true) {
    models::settings::Settings settings;
    settings.forge_proxy_fallback = fallback;
    return install::ensure_forge_installer(root, FORGE_ID, url, settings, client, app);
  }
  fs::path jar() const { return install::forge_installer_path(root, FORGE_ID); }

  // The repository addresses are read from the environment the fixture sets up.
  void SetUp() override {
    // Must come first: mirror_url and official_installer_url give loopback addresses only once the
    // base class has set the variables.
    ForgeFixture::SetUp();
    url = mirror_url("1.20.1-47.2.0");
    // The server registers paths, not full addresses, so the base is cut off and a route starting
    // with "/mirror" is left.
    mirror_route = route_of(url, server().base_url());
    official_route = route_of(install::official_installer_url(url), server().base_url());
  }

  std::string url;
  std::string mirror_route;
  std::string official_route;
  const infra::http::Client client = infra::http::http_client_for_binary_download();
};

TEST_F(ForgeInstallerStep, AJarOnDiskIsReusedWithoutARequestAndAnythingElseFetchedAgain) {
  // Eight bytes, far below the size a download must reach: for a jar already on disk the leading
  // zip signature is enough.
  fakes::write_file(jar(), std::string("PK\x03\x04", 4) + "kept");
  auto kept = ensure(url);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(*kept, jar());
  EXPECT_TRUE(server().requests().empty());

  const std::string fresh = big_jar('f');
  serve_jar(mirror_route, fresh, sha1_of(fresh));
  // An empty file, one shorter than the signature and an error page: none starts as a zip does, so
  // each must be replaced by the served jar.
  for (const std::string old : {"", "P", "<!DOCTYPE html><html>error</html>"}) {
    SCOPED_TRACE(old);
    fakes::write_file(jar(), old);
    ASSERT_TRUE(ensure(url));
    EXPECT_EQ(fakes::read_file(jar()), fresh);
  }
  // One request for each of the three bad files; the reuse at the start added none.
  EXPECT_EQ(server().count("GET", mirror_route), 3u);
}

TEST_F(ForgeInstallerStep, AMirrorFailureFallsBackToTheOfficialMaven) {
  const std::string official = big_jar('o');
  serve_jar(official_route, official, sha1_of(official));
  // Were the two routes equal, the request counts below could not tell the mirror from the
  // fallback.
  ASSERT_NE(mirror_route, official_route);

  auto fetched = ensure(url);
  ASSERT_TRUE(fetched) << fetched.error();
  EXPECT_EQ(fakes::read_file(jar()), official);
  EXPECT_EQ(server().count("GET", mirror_route), 1u);
  EXPECT_EQ(console_lines().front(),
            "[Forge] Загрузка installer с зеркала не удалась: Версия Forge не найдена. Пробуем "
            "официальный Maven.");

  // Switched off, the first failure is the answer.
  fs::remove(jar());
  // The console events pile up over the whole test, so the second call is judged by the count not
  // growing. The jar was removed first, or it would simply have been reused.
  const std::size_t lines = console_lines().size();
  auto refused = ensure(url, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Версия Forge не найдена");
  // Still the one request of the first call.
  EXPECT_EQ(server().count("GET", official_route), 1u);
  EXPECT_EQ(console_lines().size(), lines);
}

TEST_F(ForgeInstallerStep, ANeoForgeUrlIsTriedTwiceUnchanged) {
  const std::string neo =
      infra::endpoints::neoforge_maven() + "/21.1.77/neoforge-21.1.77-installer.jar";
  const std::string route = route_of(neo, server().base_url());
  // The same route answers both attempts, as a NeoForge address has no separate official
  // counterpart; the error still words them as mirror and official Maven.
  server().on_get(route, {fakes::Reply::status_only(403)});
  auto refused = ensure(neo);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Ошибка скачивания Forge installer. Зеркало: HTTP 403 Forbidden при запросе Forge "
            "installer; официальный Maven: HTTP 403 Forbidden при запросе Forge installer");
  EXPECT_EQ(server().count("GET", route), 2u);
}

TEST_F(ForgeInstallerStep, AJarThatDoesNotMatchItsPublishedSha1IsDeletedAndNeverRun) {
  // Both jars have the same size and a valid start, so only the checksum can tell them apart.
  const std::string tampered = big_jar('t');
  const std::string good = big_jar('g');
  serve_jar(mirror_route, tampered, sha1_of(good));
  serve_jar(official_route, tampered, sha1_of(good));
  auto refused = ensure(url);
  ASSERT_FALSE(refused);
  const std::string mismatch = "SHA1 Forge installer не совпал (ожидалось " + sha1_of(good) +
                               ", получено " + sha1_of(tampered) + "), файл удалён: ";
  // Each half ends with its own address, which shows that the official jar was fetched and checked
  // too, not just the mirror's.
  EXPECT_EQ(refused.error(), "Ошибка скачивания Forge installer. Зеркало: " + mismatch + url +
                                 "; официальный Maven: " + mismatch +
                                 install::official_installer_url(url));
  EXPECT_FALSE(fs::exists(jar()));
  // The partial download beside the jar must be gone as well.
  EXPECT_FALSE(fs::exists(jar().parent_path() / "installer.part"));

  // The whole installation stops there: the installer never runs.
  place_base_version("1.20.1", fakes::Reply::ok("client"));
  auto install = install::install_forge(app, FORGE_ID, url);
  ASSERT_FALSE(install);
  EXPECT_EQ(install.error(), refused.error());
  EXPECT_FALSE(fs::exists(jar()));
  EXPECT_FALSE(fs::exists(root / "installer-args.txt"));

  // Without a published checksum the jar is taken as it is.
  const std::string unlisted = big_jar('u');
  serve_jar(mirror_route, unlisted, std::nullopt);
  // Passing no checksum to serve_jar only skips registering one, so the mismatching .sha1 reply
  // from above has to be replaced here.
  server().on_get(mirror_route + ".sha1", {fakes::Reply::status_only(403)});
  ASSERT_TRUE(ensure(url));
  EXPECT_EQ(fakes::read_file(jar()), unlisted);
}

TEST_F(ForgeInstallerStep, InstallerUrlsOutsideTheRepositoriesAreRefusedBeforeAnyRequest) {
  const std::string mirror = infra::endpoints::forge_mirror_maven();
  // Each address breaks the rule in its own way: another path on the same host, parent and
  // single-dot segments, a prefix that merely begins like the mirror's, a query, percent-encoded
  // dots, no path after the base, and a foreign host.
  for (const std::string& bad :
       {server().url("/evil/installer.jar"), mirror + "/../../../evil/installer.jar",
        mirror + "/1.20.1-47.2.0/./x.jar", mirror + "-evil/1.20.1-47.2.0/installer.jar",
        mirror + "/1.20.1-47.2.0/installer.jar?redirect=elsewhere",
        mirror + "/%2e%2e/installer.jar", mirror + "/",
        std::string("https://example.invalid/net/minecraftforge/forge/1/x.jar")}) {
    SCOPED_TRACE(bad);
    auto refused = install::install_forge(app, FORGE_ID, bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "Forge installer можно скачивать только из репозиториев Forge и NeoForge: " + bad);
    EXPECT_FALSE(install::check_installer_url(bad));
  }
  EXPECT_TRUE(server().requests().empty());
  EXPECT_FALSE(fs::exists(root / "versions"));
  // Dots, hyphens and a plus sign occur in real version names, so the check must let them through.
  for (const std::string& good :
       {url, install::official_installer_url(url),
        infra::endpoints::neoforge_maven() +
            "/26.1.0.0-alpha.1+snapshot-1/neoforge-26.1.0.0-alpha.1+snapshot-1-installer.jar"}) {
    SCOPED_TRACE(good);
    EXPECT_TRUE(install::check_installer_url(good));
  }
}

TEST_F(ForgeInstallerStep, IdsThatAreNotForgeIdsFailBeforeAnythingIsCreated) {
  auto fabric = install::install_forge(app, "1.20.1-fabric-0.15.0", url);
  ASSERT_FALSE(fabric);
  EXPECT_EQ(fabric.error(), "Некорректный id версии Forge/NeoForge: 1.20.1-fabric-0.15.0");
  // A valid Forge id is still wrong for the NeoForge entry point.
  auto neo = install::install_neoforge(app, FORGE_ID);
  ASSERT_FALSE(neo);
  EXPECT_EQ(neo.error(), "Некорректный id NeoForge версии: 1.20.1-forge-47.2.0");
  EXPECT_TRUE(server().requests().empty());
  // The set-up only asks for the root's path, so a folder here would have been made by the refused
  // calls.
  EXPECT_FALSE(fs::exists(root));
}

}  // namespace
