/*
 * Runs the Fabric and Quilt installs end to end against the loopback server and inspects the
 * files, the console lines and the error texts they leave. The fixture serves a minimal base
 * version 1.20.1, because a loader install also brings in the client jar and JSON of the version
 * it builds on. Each test then adds the profile answer, and the loader libraries if it gets that
 * far, before calling the install. The successful tests also look at what happens to profiles of
 * older loaders.
 */
#include "services/game/install/loader.hpp"

#include <algorithm>

#include "fakes/fabric_services_fake.hpp"
#include "fakes/peak_memory.hpp"
#include "infra/fill.hpp"
#include "install_fixture.hpp"

namespace {

using namespace install_test;
using infra::fill;
namespace install = services::game::install;
using nlohmann::json;

// Sent as the id inside the served profile; the install returns it and names the folder under
// versions after it.
constexpr const char* FABRIC_ID = "fabric-loader-0.15.0-1.20.1";

class LoaderInstall : public InstallFixture {
 protected:
  // The parent set-up has to come first: it points the service variables at the server and finds
  // root. The manifest entry leads to the base JSON, which in turn leads to the client jar, so the
  // three are served as one chain. The size 6 is the length of "client".
  void SetUp() override {
    InstallFixture::SetUp();
    serve("/base/client.jar", "client");
    const json base = {
        {"mainClass", "net.minecraft.client.main.Main"},
        {"downloads",
         {{"client",
           {{"url", server.url("/base/client.jar")}, {"sha1", sha1_of("client")}, {"size", 6}}}}}};
    // Kept as sent, so that a test can compare the stored base JSON byte for byte.
    base_text = base.dump();
    serve("/base/1.20.1.json", base_text);
    serve("/QUARNEL_MOJANG_META_URL/mc/game/version_manifest_v2.json",
          json{{"versions", json::array({{{"id", "1.20.1"},
                                          {"type", "release"},
                                          {"url", server.url("/base/1.20.1.json")},
                                          {"releaseTime", "2023-06-12T13:25:51+00:00"}}})}}
              .dump());
  }

  void serve_artifact(const std::string& path, const std::string& bytes) {
    fakes::serve_maven_artifact(server, path, bytes);
  }

  // With a key the record does not know, which the saved profile leaves out.
  json profile(const char* id, json libraries) const {
    json answer = fakes::loader_profile(id, "1.20.1", std::move(libraries));
    answer["unknownKey"] = true;
    return answer;
  }

  std::string base_text;
};

TEST_F(LoaderInstall, FabricAddsIntermediaryWritesCompactProfileAndThenDropsOlderProfiles) {
  serve_artifact("/repo/net/fabricmc/fabric-loader/0.15.0/fabric-loader-0.15.0.jar", "loader");
  serve_artifact(
      "/QUARNEL_FABRIC_MAVEN_URL/net/fabricmc/intermediary/1.20.1/intermediary-1.20.1.jar",
      "mappings");
  // The repository address ends in three slashes, yet the jar is served under /repo/net, so the
  // surplus slashes must not reach the request. Intermediary is left out of the list on purpose of
  // the test: the install has to add it.
  const json libraries = json::array({{{"name", "net.fabricmc:fabric-loader:0.15.0"},
                                       {"url", server.url("/repo///")},
                                       {"size", 6}}});
  serve("/QUARNEL_FABRIC_META_URL/v2/versions/loader/1.20.1/0.15.0/profile/json",
        profile(FABRIC_ID, libraries).dump());
  const fs::path versions = root / "versions";
  // One older Fabric profile and one Quilt profile for the same Minecraft version; only the first
  // may be gone at the end.
  fakes::write_file(versions / "fabric-loader-0.14.0-1.20.1/profile.json", "{}");
  fakes::write_file(versions / "quilt-loader-0.20.0-1.20.1/profile.json", "{}");

  auto id = install::install_fabric(app, "1.20.1", "0.15.0");
  ASSERT_TRUE(id.has_value()) << id.error();
  EXPECT_EQ(*id, FABRIC_ID);

  EXPECT_EQ(fakes::read_file(root / "1.20.1.jar"), "client");
  EXPECT_EQ(fakes::read_file(
                root / "libraries/net/fabricmc/fabric-loader/0.15.0/fabric-loader-0.15.0.jar"),
            "loader");
  EXPECT_EQ(
      fakes::read_file(root / "libraries/net/fabricmc/intermediary/1.20.1/intermediary-1.20.1.jar"),
      "mappings");
  EXPECT_EQ(fakes::read_file(versions / "1.20.1/1.20.1.json"), base_text);
  const std::string saved = fakes::read_file(versions / FABRIC_ID / "profile.json");
  // No line break anywhere means the profile was saved in compact form, and the missing unknownKey
  // means it went through the known fields and was not copied as received.
  EXPECT_EQ(saved.find('\n'), std::string::npos);
  EXPECT_EQ(saved.find("unknownKey"), std::string::npos);
  auto libs = json::parse(saved).at("libraries");
  // The added intermediary comes after the listed library, with the Fabric Maven address ending in
  // one slash and a size of 0, since no size was given for it.
  ASSERT_EQ(libs.size(), 2u);
  EXPECT_EQ(libs[1].at("name"), "net.fabricmc:intermediary:1.20.1");
  EXPECT_EQ(libs[1].at("url"), base("QUARNEL_FABRIC_MAVEN_URL") + "/");
  EXPECT_EQ(libs[1].at("size"), 0);

  EXPECT_FALSE(fs::exists(versions / "fabric-loader-0.14.0-1.20.1"));
  EXPECT_TRUE(fs::exists(versions / "quilt-loader-0.20.0-1.20.1"));
  auto lines = console_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "[Fabric] Начало установки Fabric для Minecraft 1.20.1, loader 0.15.0");
  // The clean-up is reported last, so an install that fails earlier still has its old profile to
  // fall back on.
  EXPECT_EQ(lines.back(), "[Fabric] Удалены старые профили Fabric для 1.20.1");
}

TEST_F(LoaderInstall, FailedFabricInstallKeepsTheOldProfile) {
  // The answer is not checked by its status: the 404 is only written to the console, and the error
  // the caller gets is that the body could not be parsed as a profile.
  server.on_get("/QUARNEL_FABRIC_META_URL/v2/versions/loader/1.20.1/9.9.9/profile/json",
                {fakes::Reply::status_only(404, "no loader with that version")});
  const fs::path old_profile = root / "versions/fabric-loader-0.14.0-1.20.1/profile.json";
  fakes::write_file(old_profile, "{}");

  auto id = install::install_fabric(app, "1.20.1", "9.9.9");
  ASSERT_FALSE(id.has_value());
  EXPECT_TRUE(id.error().starts_with("Ошибка разбора профиля Fabric: ")) << id.error();
  EXPECT_TRUE(fs::exists(old_profile));
  auto lines = console_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[Fabric] Ответ профиля: HTTP 404 Not Found"),
            lines.end());
}

// The profile is held whole, so it has the bound of a document: a body of gigabytes, sent with
// no length, is broken off as it arrives instead of gathered.
TEST_F(LoaderInstall, AProfilePastItsBoundIsRefusedAsItArrives) {
  const std::string path = "/QUARNEL_FABRIC_META_URL/v2/versions/loader/1.20.1/0.15.0/profile/json";
  server.on_get(path,
                {fakes::Reply::generated(2 * fakes::GiB, fakes::Reply::Length::unknown, "{")});
  // Created right before the install, so the growth measured is that of the install and not of the
  // set-up.
  const fakes::PeakMemory peak;
  auto id = install::install_fabric(app, "1.20.1", "0.15.0");
  RecordProperty("peak_mib", std::to_string(peak.growth() / fakes::MiB));
  ASSERT_FALSE(id.has_value());
  EXPECT_EQ(id.error(),
            "Ошибка загрузки профиля Fabric: Ответ " + server.url(path) + " больше 64 МиБ");
  EXPECT_LT(peak.growth(), fakes::FLAT_MEMORY);
  // Refused before anything was stored, so not even an empty profile folder may remain.
  EXPECT_FALSE(fs::exists(root / "versions" / FABRIC_ID));
}

TEST_F(LoaderInstall, QuiltPicksTheHighestBuildWhenNoLoaderIsGiven) {
  // Builds decide, not version strings: 5 beats 3. Two entries share build 5, and the earlier one,
  // 0.20.0, has to win over 0.20.0-beta.
  serve("/QUARNEL_QUILT_META_URL/v3/versions/loader/1.20.1",
        json::array({{{"loader", {{"version", "0.19.0"}, {"build", 3}}}},
                     {{"loader", {{"version", "0.20.0"}, {"build", 5}}}},
                     {{"loader", {{"version", "0.20.0-beta"}, {"build", 5}}}}})
            .dump());
  serve_artifact("/QUARNEL_QUILT_MAVEN_URL/org/quiltmc/quilt-loader/0.20.0/quilt-loader-0.20.0.jar",
                 "quilt");
  serve("/QUARNEL_QUILT_META_URL/v3/versions/loader/1.20.1/0.20.0/profile/json",
        profile("quilt-loader-0.20.0-1.20.1",
                json::array({{{"name", "org.quiltmc:quilt-loader:0.20.0"}}}))
            .dump());
  fakes::write_file(root / "versions/quilt-loader-0.19.0-1.20.1/profile.json", "{}");

  // U+3000 is white space too, not a loader version.
  for (const std::optional<std::string_view> given :
       {std::optional<std::string_view>{}, std::optional<std::string_view>{"  "},
        std::optional<std::string_view>{"\xE3\x80\x80\t"}}) {
    auto id = install::install_quilt(app, "1.20.1", given);
    ASSERT_TRUE(id.has_value()) << id.error();
    EXPECT_EQ(*id, "quilt-loader-0.20.0-1.20.1");
  }
  EXPECT_EQ(
      fakes::read_file(root / "libraries/org/quiltmc/quilt-loader/0.20.0/quilt-loader-0.20.0.jar"),
      "quilt");
  // Unlike the Fabric install, this one leaves the profile of an older loader in place.
  EXPECT_TRUE(fs::exists(root / "versions/quilt-loader-0.19.0-1.20.1"));
  auto saved =
      json::parse(fakes::read_file(root / "versions/quilt-loader-0.20.0-1.20.1/profile.json"));
  // Still one library: intermediary is added for Fabric only.
  EXPECT_EQ(saved.at("libraries").size(), 1u);
  auto lines = console_lines();
  EXPECT_EQ(lines[0], "[Quilt] Начало установки Quilt для Minecraft 1.20.1");
  EXPECT_EQ(lines[1], "[Quilt] Выбран loader 0.20.0");
}

TEST_F(LoaderInstall, QuiltListFailures) {
  // Longer than the 200 characters quoted in the message, so the excerpt must be cut: 200 of the
  // 250 appear at the end.
  const std::string junk(250, 'x');
  serve("/QUARNEL_QUILT_META_URL/v3/versions/loader/1.20.1", junk);
  auto bad = install::select_latest_quilt_loader("1.20.1");
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(bad.error().starts_with("Ошибка разбора списка Quilt: ")) << bad.error();
  EXPECT_TRUE(bad.error().ends_with(". Первые символы ответа: " + junk.substr(0, 200)))
      << bad.error();

  // Valid JSON without entries has a message of its own, apart from the parse error above.
  serve("/QUARNEL_QUILT_META_URL/v3/versions/loader/1.20.1", "[]");
  EXPECT_EQ(install::select_latest_quilt_loader("1.20.1").error(),
            "Для версии Minecraft 1.20.1 нет доступных версий Quilt Loader");
}

TEST_F(LoaderInstall, RefusesAProfileIdThatLeavesTheVersionsFolder) {
  // Joined to the versions folder, this id would name a folder directly under root, which is where
  // the last check looks.
  serve("/QUARNEL_FABRIC_META_URL/v2/versions/loader/1.20.1/0.15.0/profile/json",
        profile("../escape", json::array()).dump());
  auto id = install::install_fabric(app, "1.20.1", "0.15.0");
  ASSERT_FALSE(id.has_value());
  EXPECT_NE(id.error().find("../escape"), std::string::npos) << id.error();
  EXPECT_FALSE(fs::exists(root / "escape"));
}

}  // namespace
