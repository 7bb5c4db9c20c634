// Fetching authlib-injector from loopback sources: metadata service, mirror, latest release.
#include "services/auth/ely/authlib_injector.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fakes/launcher_api_fake.hpp"
#include "fakes/peak_memory.hpp"
#include "fakes/sparse_file.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/sha256.hpp"
#include "services/game/install/zip_builder.hpp"

namespace {

namespace fs = std::filesystem;
using fakes::Reply;
using nlohmann::json;
namespace ely = services::auth::ely;

// Drives ensure_authlib_injector against one loopback server that plays the metadata service, the
// mirror, the release list and the file host. A test plants or omits a stored jar, scripts a reply
// for each path, makes the call, then compares the file at jar_path with a small real zip. The
// order pinned here is the stored jar, then META, then MIRROR, then RELEASE, with a failing source
// passed over for the next. Error texts are compared as the user sees them, so rewording one means
// changing these tests too.
constexpr const char* META = "/meta/artifact/latest.json";
constexpr const char* MIRROR = "/mirror/mirrors/authlib-injector/artifact/latest.json";
constexpr const char* RELEASE = "/github/repos/yushijinhun/authlib-injector/releases/latest";

class AuthlibInjector : public ::testing::Test {
 protected:
  fs::path jar_path() const { return home.launcher_dir() / "authlib/authlib-injector.jar"; }
  // Without a digest the reply has no checksums member at all. Such metadata is still accepted, as
  // the mirror's reply in the skipped-source test shows.
  Reply meta_for(const std::string& path, std::optional<std::string> sha256 = {}) {
    json meta = {{"download_url", api.server.url(path)}};
    if (sha256) meta["checksums"] = {{"sha256", *sha256}};
    return Reply::ok(meta.dump());
  }
  // Each asset points to /files/ plus its exact name, so a test must script that path for the
  // asset it expects to be chosen.
  Reply release_with(const std::vector<std::string>& names) {
    json assets = json::array();
    for (const auto& name : names)
      assets.push_back(
          {{"name", name}, {"browser_download_url", api.server.url("/files/" + name)}});
    return Reply::ok(json{{"assets", assets}}.dump());
  }
  const std::string jar = install_test::make_zip({{"META-INF/MANIFEST.MF", "Premain-Class: x\n"}});
  fakes::IsolatedHome home;
  fakes::LauncherApiFake api;
};

TEST_F(AuthlibInjector, AStoredJarIsUsedWithoutNetworkAndABrokenOneIsFetchedAgain) {
  fakes::write_file(jar_path(), jar);
  ASSERT_EQ(ely::ensure_authlib_injector().value(), jar_path());
  EXPECT_TRUE(api.server.requests().empty());

  api.server.on_get(META, {meta_for("/files/a.jar", infra::sha256::hex_of(jar))});
  api.server.on_get("/files/a.jar", {Reply::ok(jar)});
  // The last text starts with the two letters of a zip signature, so a check of the first bytes
  // alone would let it pass as a stored jar.
  for (const std::string broken : {"P", "<html>", "PK but no archive"}) {
    SCOPED_TRACE(broken);
    fakes::write_file(jar_path(), broken);
    ASSERT_EQ(ely::ensure_authlib_injector().value(), jar_path());
    EXPECT_EQ(fakes::read_file(jar_path()), jar);
  }
  // Only the jar may remain in its directory: a temporary download left behind would make this 2
  // or more.
  EXPECT_EQ(std::distance(fs::directory_iterator(jar_path().parent_path()), {}), 1);
}

// The stored file is read up to the jar's bound whatever size it reported when it was looked
// at: one that reports none and goes on (a /proc file, as a file still being written) and one
// past the bound are both fetched again, and neither is held whole.
TEST_F(AuthlibInjector, AStoredFileIsReadNoFurtherThanTheJarsBound) {
  api.server.on_get(META, {meta_for("/files/a.jar", infra::sha256::hex_of(jar))});
  api.server.on_get("/files/a.jar", {Reply::ok(jar)});
  fs::create_directories(jar_path().parent_path());
  for (const bool endless : {true, false}) {
    SCOPED_TRACE(endless ? "reports no size" : "one byte past the bound");
    // The first pass has nothing to remove, which is no error. The second removes the symlink
    // itself and not its target, so the sparse file is not written through it.
    fs::remove(jar_path());
    if (endless)
      fs::create_symlink("/proc/self/pagemap", jar_path());
    else
      fakes::sparse_file(jar_path(), ely::AUTHLIB_MAX_BYTES + 1, "PK");
    // Measured from here on, so that preparing the file does not count towards the growth.
    const fakes::PeakMemory peak;
    ASSERT_EQ(ely::ensure_authlib_injector().value(), jar_path());
    EXPECT_LT(peak.growth(), ely::AUTHLIB_MAX_BYTES + 16 * fakes::MiB);
    EXPECT_EQ(fakes::read_file(jar_path()), jar);
  }
  EXPECT_EQ(api.server.count("GET", "/files/a.jar"), 2u);
}

TEST_F(AuthlibInjector, EverySourceFailingGivesTheLastMirrorAndTheReleaseMessage) {
  api.server.on_get(META, {Reply::status_only(503, "busy")});
  // The mirror's metadata is good but leads to a web page, so the failure comes from checking the
  // downloaded file.
  api.server.on_get(MIRROR, {meta_for("/files/page.html")});
  api.server.on_get("/files/page.html", {Reply::ok("<!DOCTYPE html><html></html>")});
  // Each name meets half of the rule: the first has the right stem but is no .jar, the second is a
  // .jar without the stem.
  api.server.on_get(RELEASE, {release_with({"authlib-injector.zip", "injector.jar"})});
  auto result = ely::ensure_authlib_injector();
  ASSERT_FALSE(result.has_value());
  // The 503 of the first source does not appear: among the metadata sources only the last failure
  // is reported.
  EXPECT_EQ(result.error(), "Не удалось скачать authlib-injector (зеркала: Скачанный файл с " +
                                api.server.url(MIRROR) +
                                " не является корректным JAR.; GitHub: В релизе не найден "
                                "authlib-injector.jar)");
  EXPECT_FALSE(fs::exists(jar_path()));
}

TEST_F(AuthlibInjector, ABadMetadataSourceIsSkippedForTheNext) {
  struct Case {
    const char* name;
    Reply meta;
    std::string meta_error_part;
  };
  const std::string big(ely::AUTHLIB_MAX_BYTES + 1, 'P');
  api.server.on_get("/files/a.jar", {Reply::ok(jar)});
  api.server.on_get("/files/big.jar", {Reply::ok(big)});
  const Case cases[] = {
      {"no download_url", Reply::ok(R"({"url": "x"})"),
       "Ошибка парсинга authlib-injector latest meta: missing field `download_url`"},
      {"published SHA-256 differs", meta_for("/files/a.jar", std::string(64, '0')), "SHA-256"},
      {"not https nor the source's scheme", Reply::ok(R"({"download_url": "ftp://host/a.jar"})"),
       "Недопустимый адрес загрузки authlib-injector: ftp://host/a.jar"},
      {"over 16 MiB", meta_for("/files/big.jar"), "больше 16 МиБ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before ended with a good jar in place, which would be used without asking any
    // source.
    fs::remove(jar_path());
    // Both metadata sources bad: the message is the mirror's, the last one tried.
    api.server.on_get(META, {c.meta});
    api.server.on_get(MIRROR, {c.meta});
    // Calls the metadata step on its own, so the error is not wrapped together with a release
    // failure.
    auto failed = ely::try_download_via_official_meta(infra::http::Client::plain());
    ASSERT_FALSE(failed.has_value());
    EXPECT_NE(failed.error().find(c.meta_error_part), std::string::npos) << failed.error();

    // The bad first source is passed over for the mirror.
    api.server.on_get(MIRROR, {meta_for("/files/a.jar")});
    auto fetched = ely::ensure_authlib_injector();
    ASSERT_TRUE(fetched.has_value()) << fetched.error();
    EXPECT_EQ(fakes::read_file(jar_path()), jar);
  }
}

TEST_F(AuthlibInjector, TheReleaseAssetIsChosenByItsLowerCasedName) {
  api.server.on_get(META, {Reply::status_only(404)});
  api.server.on_get(MIRROR, {Reply::status_only(404)});
  // The first name contains both the stem and .jar, so only a test of its ending rules it out. The
  // second matches only once lower-cased, yet is downloaded under its original spelling.
  api.server.on_get(
      RELEASE, {release_with({"authlib-injector-1.2.5.jar.sha256", "Authlib-Injector-1.2.5.JAR"})});
  api.server.on_get("/files/Authlib-Injector-1.2.5.JAR", {Reply::ok(jar)});
  auto fetched = ely::ensure_authlib_injector();
  ASSERT_TRUE(fetched.has_value()) << fetched.error();
  EXPECT_EQ(fakes::read_file(*fetched), jar);
  EXPECT_EQ(api.server.count("GET", "/files/authlib-injector-1.2.5.jar.sha256"), 0u);
}

}  // namespace
