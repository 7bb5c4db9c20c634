/*
 * Checks that libraries known only by their Maven coordinates end up with download paths and
 * addresses. The document tests parse a version document, run the completion step over its library
 * list through `completed`, and compare the artifacts with ones that `at` builds from a repository
 * base and an expected path. The path building also has a table of its own. The natives test hands
 * a completed library on to the resolver of library_rules, so both sides must agree on the
 * classifier keys.
 */
#include "services/game/library_coordinates.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fakes/temp_dir.hpp"
#include "json/record.hpp"
#include "services/game/library_rules.hpp"
#include "services/game/version_types/version_detail.hpp"

namespace {

namespace coords = services::game::library_coordinates;
using services::game::version_types::Library;
using services::game::version_types::LibraryArtifact;
using services::game::version_types::VersionDetail;

// No slash at the end: `at` puts one between base and path, so a slash here would be doubled in
// the expected addresses.
constexpr const char* LIBRARIES_HOST = "https://libraries.minecraft.net";

// The library shape of the 1.7.10 document before downloads were added: names, rules, natives.
constexpr const char* OLD_1_7_10 = R"({
  "id": "1.7.10", "mainClass": "net.minecraft.client.main.Main",
  "minecraftArguments": "--username ${auth_player_name} --userProperties ${user_properties}",
  "libraries": [
    {"name": "com.mojang:realms:1.3.5"},
    {"name": "org.lwjgl.lwjgl:lwjgl:2.9.1",
     "rules": [{"action": "allow"}, {"action": "disallow", "os": {"name": "osx"}}]},
    {"name": "org.lwjgl.lwjgl:lwjgl-platform:2.9.1",
     "natives": {"linux": "natives-linux", "windows": "natives-windows", "osx": "natives-osx"},
     "extract": {"exclude": ["META-INF/"]}},
    {"name": "tv.twitch:twitch-platform:5.16",
     "natives": {"linux": "natives-linux", "windows": "natives-windows-${arch}", "osx": "natives-osx"}}
  ]})";

// A profile as the Fabric installer writes it into versions/<id>/<id>.json.
constexpr const char* FABRIC_INSTALLER_PROFILE = R"({
  "id": "fabric-loader-0.15.11-1.20.1", "inheritsFrom": "1.20.1", "type": "release",
  "mainClass": "net.fabricmc.loader.impl.launch.knot.KnotClient",
  "arguments": {"game": [], "jvm": ["-DFabricMcEmu= net.minecraft.client.main.Main "]},
  "libraries": [
    {"name": "org.ow2.asm:asm:9.6", "url": "https://maven.fabricmc.net/"},
    {"name": "net.fabricmc:intermediary:1.20.1", "url": "https://maven.fabricmc.net/"},
    {"name": "net.fabricmc:fabric-loader:0.15.11", "url": "https://maven.fabricmc.net"}
  ]})";

// Parses a document and completes its libraries in place. A failed parse is recorded with EXPECT,
// since ASSERT cannot leave a function that returns a value; the empty document returned then
// fails the caller's check of the library count before anything is indexed.
VersionDetail completed(const std::string& text) {
  auto detail = ::json::read<VersionDetail>(text);
  EXPECT_TRUE(detail.has_value()) << detail.error();
  if (!detail) return {};
  coords::complete_coordinate_libraries(detail->libraries);
  return *detail;
}

// The artifact that coordinates alone can give: a location, with the last two fields left empty
// and zero.
LibraryArtifact at(const std::string& base, const std::string& path) {
  return {path, base + "/" + path, std::nullopt, 0};
}

// Only the dots of the group become folders: "org.lwjgl.lwjgl" turns into org/lwjgl/lwjgl, while
// the version 2.9.1 stays one folder. A name with fewer than three parts, such as "x:y", is kept
// whole and just gets ".jar".
TEST(LibraryCoordinates, MavenPathsFollowTheCoordinates) {
  struct Case {
    const char* coordinate;
    // Empty when no classifier is passed separately; the file name then gets no suffix from it.
    const char* classifier;
    const char* path;
  } cases[] = {
      {"net.fabricmc:fabric-loader:0.15.11", "",
       "net/fabricmc/fabric-loader/0.15.11/fabric-loader-0.15.11.jar"},
      {"org.lwjgl.lwjgl:lwjgl-platform:2.9.1", "natives-linux",
       "org/lwjgl/lwjgl/lwjgl-platform/2.9.1/lwjgl-platform-2.9.1-natives-linux.jar"},
      // A classifier written in the name goes into the file name, not the version folder.
      {"org.lwjgl:lwjgl:3.3.1:natives-linux", "",
       "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar"},
      {"x:y", "", "x:y.jar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coordinate);
    EXPECT_EQ(coords::maven_path(c.coordinate, c.classifier), c.path);
  }
}

TEST(LibraryCoordinates, OldDocumentsGetTheirJarsAndNativesFromTheLibraryHost) {
  // The expected addresses use the standard host, so a value left in the environment must not
  // change them.
  unsetenv("QUARNEL_MOJANG_LIBRARIES_URL");
  const VersionDetail d = completed(OLD_1_7_10);
  // Must stop the test on a wrong count, because the lines below index up to 3 unchecked.
  ASSERT_EQ(d.libraries.size(), 4u);
  EXPECT_EQ(d.libraries[0].downloads.artifact,
            at(LIBRARIES_HOST, "com/mojang/realms/1.3.5/realms-1.3.5.jar"));
  // Without a `natives` entry there is nothing to build classifiers from, so the field stays unset
  // rather than an empty map.
  EXPECT_FALSE(d.libraries[0].downloads.classifiers);
  EXPECT_TRUE(d.libraries[0].downloads_from_coordinates);
  // The rule against osx has no say in completion: the library still gets its location, and rules
  // are judged elsewhere.
  EXPECT_EQ(d.libraries[1].downloads.artifact,
            at(LIBRARIES_HOST, "org/lwjgl/lwjgl/lwjgl/2.9.1/lwjgl-2.9.1.jar"));

  // A natives library ships native code only: no jar of its own, one classifier per OS entry.
  const Library& platform_natives = d.libraries[2];
  EXPECT_FALSE(platform_natives.downloads.artifact);
  ASSERT_TRUE(platform_natives.downloads.classifiers);
  EXPECT_EQ(platform_natives.downloads.classifiers->size(), 3u);
  const std::string base = "org/lwjgl/lwjgl/lwjgl-platform/2.9.1/lwjgl-platform-2.9.1-";
  // The document maps "linux" to "natives-linux", and the resolver finds the jar only if
  // completion stored it under that same key.
  const auto* linux_jar = services::game::library_rules::resolve_native_artifact(
      platform_natives, platform::linux_x86_64_host());
  ASSERT_NE(linux_jar, nullptr);
  EXPECT_EQ(*linux_jar, at(LIBRARIES_HOST, base + "natives-linux.jar"));
  // The document has a single osx build, so an arm64 Mac gets that one.
  const auto* mac_jar = services::game::library_rules::resolve_native_artifact(
      platform_natives, platform::macos_arm64_host());
  ASSERT_NE(mac_jar, nullptr);
  EXPECT_EQ(*mac_jar, at(LIBRARIES_HOST, base + "natives-osx.jar"));
  // "${arch}" is filled the way the rules fill it.
  EXPECT_TRUE(d.libraries[3].downloads.classifiers->contains("natives-windows-64"));
}

TEST(LibraryCoordinates, LoaderProfilesUseTheirRepositoryAndDocumentsWithDownloadsStayAsTheyAre) {
  const VersionDetail d = completed(FABRIC_INSTALLER_PROFILE);
  const std::string maven = "https://maven.fabricmc.net";
  // The profile writes the first two repository addresses with a closing slash and the third
  // without; the joined addresses must have exactly one slash either way.
  ASSERT_EQ(d.libraries.size(), 3u);
  EXPECT_EQ(d.libraries[0].downloads.artifact, at(maven, "org/ow2/asm/asm/9.6/asm-9.6.jar"));
  EXPECT_EQ(d.libraries[1].downloads.artifact,
            at(maven, "net/fabricmc/intermediary/1.20.1/intermediary-1.20.1.jar"));
  EXPECT_EQ(d.libraries[2].downloads.artifact,
            at(maven, "net/fabricmc/fabric-loader/0.15.11/fabric-loader-0.15.11.jar"));

  for (const char* name : {"1.20.1.json", "1.8.9.json"}) {
    SCOPED_TRACE(name);
    const std::string text = fakes::read_file(std::filesystem::path(QUARNEL_PROJECT_DIR) /
                                              "tests/data/version-documents" / name);
    // Parsed without completion, as the baseline for the comparison two lines down.
    auto as_published = ::json::read<VersionDetail>(text);
    ASSERT_TRUE(as_published.has_value()) << as_published.error();
    EXPECT_EQ(completed(text), *as_published);
    // Both ship a client logging configuration whose argument names its file.
    ASSERT_TRUE(as_published->logging && as_published->logging->client);
    // Parsing leaves the `${path}` placeholder as written; it is not filled at this stage.
    EXPECT_EQ(as_published->logging->client->argument, "-Dlog4j.configurationFile=${path}");
    EXPECT_TRUE(as_published->logging->client->file.sha1);
  }
}

}  // namespace
