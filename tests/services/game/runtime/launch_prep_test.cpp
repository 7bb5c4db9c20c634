/*
 * Covers the small decisions made before a launch: reading numbers out of a version id, choosing a
 * Java runtime, deriving an offline player id, and locating the client jar and natives folders.
 * The version and Java rules are checked as tables of ids. The file lookups run in a temporary
 * game folder, where each step adds a file and asks again, so the order of statements in those
 * tests matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fakes/temp_dir.hpp"
#include "services/game/runtime/launch_prep/game_files.hpp"
#include "services/game/runtime/launch_prep/java_choice.hpp"
#include "services/game/runtime/launch_prep/offline_uuid.hpp"
#include "services/game/runtime/launch_prep/release_version.hpp"

namespace {

namespace fs = std::filesystem;
using namespace services::game::runtime::launch_prep;

// A part that is not a plain number becomes 0 but keeps its place, so "1.x.7" gives 1, 0, 7. One
// leading plus is accepted and two are not. 4294967296 is 2^32, one more than 32 unsigned bits can
// hold, and also becomes 0. Parts after the third are ignored.
TEST(ReleaseVersionParts, ReadsTheFirstThreeNumbersBeforeTheFirstDash) {
  struct Case {
    const char* id;
    ReleaseParts parts;
  } cases[] = {
      {"1.20.4", {1, 20, 4}},      {"1.21", {1, 21, 0}},
      {"1.20.5-pre1", {1, 20, 5}}, {"26.1-snapshot-1", {26, 1, 0}},
      {"24w14a", {0, 0, 0}},       {"1..2", {1, 0, 2}},
      {"+1.+18.2", {1, 18, 2}},    {"1.4294967296.3", {1, 0, 3}},
      {"1.2.3.4", {1, 2, 3}},      {"", {0, 0, 0}},
      {"1.x.7", {1, 0, 7}},        {"++1.2", {0, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(parse_release_version_parts(c.id), c.parts);
  }
  EXPECT_TRUE(is_release_1_17_or_newer("1.17"));
  EXPECT_TRUE(is_release_1_17_or_newer("2.0"));
  EXPECT_FALSE(is_release_1_17_or_newer("1.16.5"));
  // A snapshot id parses to 0, 0, 0 and therefore counts as older than 1.17.
  EXPECT_FALSE(is_release_1_17_or_newer("24w14a"));
}

// The tables agree up to 1.20.4, on 1.21.x and from 26. Between those, as for 1.20.5, 2.0 or 25.9,
// the fallback is Java 21 while Forge stays on 17. An id without a leading number, such as 24w14a,
// parses to zeros and lands on Java 8.
TEST(JavaChoice, FallbackAndForgeTablesDifferFrom1_20_5To25) {
  struct Case {
    const char* id;
    int fallback;
    int forge;
  } cases[] = {
      {"1.12.2", 8, 8},   {"1.16.5", 8, 8},   {"1.17", 17, 17}, {"1.20.4", 17, 17},
      {"1.20.5", 21, 17}, {"1.20.6", 21, 17}, {"1.21", 21, 21}, {"1.21.1", 21, 21},
      {"2.0", 21, 17},    {"25.9", 21, 17},   {"26.1", 25, 25}, {"24w14a", 8, 8},
      {"0.30", 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const KnownRuntime fallback = fallback_java_runtime_for_mc_version(c.id);
    const KnownRuntime forge = forge_java_runtime_for_mc_version(c.id);
    EXPECT_EQ(fallback.major, c.fallback);
    EXPECT_EQ(forge.major, c.forge);
  }
  EXPECT_EQ(fallback_java_runtime_for_mc_version("1.16.5").component, "jre-legacy");
  EXPECT_EQ(fallback_java_runtime_for_mc_version("1.18").component, "java-runtime-gamma");
  EXPECT_EQ(fallback_java_runtime_for_mc_version("1.21").component, "java-runtime-delta");
  EXPECT_EQ(forge_java_runtime_for_mc_version("26.1").component, "java-runtime-epsilon");
}

TEST(OfflineUuid, IsTheSipHashOfTheOfflineName) {
  // A fixed expected value pins the algorithm: changing it would give existing offline players a
  // different id.
  EXPECT_EQ(offline_uuid_from_username("abc"), "7164539a-0cff-4ff7-b164-539aacff71cb");
  const std::string long_name = offline_uuid_from_username("A_Much_Longer_Player_Name_2024");
  EXPECT_EQ(long_name.size(), 36u);
  // In the 8-4-4-4-12 text form, index 14 is the version digit and index 19 the variant digit,
  // which must be 8, 9, a or b.
  EXPECT_EQ(long_name[14], '4');
  EXPECT_NE(std::string("89ab").find(long_name[19]), std::string::npos);
  EXPECT_EQ(long_name, offline_uuid_from_username("A_Much_Longer_Player_Name_2024"));
  // The names differ only in letter case, so the name must not be normalised before hashing.
  EXPECT_NE(long_name, offline_uuid_from_username("a_much_longer_player_name_2024"));
}

class GameFiles : public ::testing::Test {
 protected:
  // The game folder does not exist until a test writes into it, so the first lookup also covers a
  // missing folder.
  fs::path root() const { return dir.path() / "game"; }
  fs::path versions() const { return root() / "versions"; }
  fakes::TempDir dir;
};

TEST_F(GameFiles, ClientJarPrefersTheParentsNonEmptyJar) {
  // With no jar in any of the places the result is empty, not a path to a missing file.
  EXPECT_EQ(resolve_client_jar_path(root(), versions(), "fabric-1.20.1", "1.20.1"), std::nullopt);

  fakes::write_file(root() / "fabric-1.20.1.jar", "own");
  EXPECT_EQ(resolve_client_jar_path(root(), versions(), "fabric-1.20.1", "1.20.1"),
            root() / "fabric-1.20.1.jar");

  fakes::write_file(root() / "1.20.1.jar", "");  // empty: ignored
  fakes::write_file(versions() / "1.20.1" / "1.20.1.jar", "versions copy");
  // The version's own jar still exists, so this shows that the parent's copy under versions
  // outranks it, while the empty root copy is passed over.
  EXPECT_EQ(resolve_client_jar_path(root(), versions(), "fabric-1.20.1", "1.20.1"),
            versions() / "1.20.1" / "1.20.1.jar");

  // Overwrites the empty file. Now both parent copies are usable and the one in the game root
  // wins.
  fakes::write_file(root() / "1.20.1.jar", "root copy");
  EXPECT_EQ(resolve_client_jar_path(root(), versions(), "fabric-1.20.1", "1.20.1"),
            root() / "1.20.1.jar");
  // A parent equal to the version, or empty, is no parent.
  EXPECT_EQ(resolve_client_jar_path(root(), versions(), "fabric-1.20.1", ""),
            root() / "fabric-1.20.1.jar");
  EXPECT_EQ(resolve_client_jar_path(root(), versions(), "1.20.1", "1.20.1"), root() / "1.20.1.jar");
}

TEST_F(GameFiles, NativesFolderCountsFilesAndNonEmptySubFoldersOneLevelDeep) {
  const fs::path natives = dir.path() / "natives";
  EXPECT_FALSE(natives_dir_has_files(natives));  // missing
  fs::create_directories(natives);
  EXPECT_FALSE(natives_dir_has_files(natives));
  fs::create_directories(natives / "empty");
  EXPECT_FALSE(natives_dir_has_files(natives));
  // "deeper" is itself empty, yet its presence is enough: the check looks for an entry inside
  // "deep" and does not descend further.
  fs::create_directories(natives / "deep" / "deeper");
  EXPECT_TRUE(natives_dir_has_files(natives));  // "deep" yields an entry
  // Removed so that the last check rests on the plain file alone.
  fs::remove_all(natives / "deep");
  fakes::write_file(natives / "liblwjgl.so", "x");
  EXPECT_TRUE(natives_dir_has_files(natives));
}

TEST_F(GameFiles, NativesForLaunchFallBackToTheParent) {
  const fs::path own = versions() / "child" / "natives";
  const fs::path parent = versions() / "1.20.1" / "natives";
  // Neither folder has files, so the version's own path is returned although nothing exists there
  // yet.
  EXPECT_EQ(resolve_natives_dir_for_launch(versions(), "child", "1.20.1"), own);
  fakes::write_file(parent / "a.so", "x");
  EXPECT_EQ(resolve_natives_dir_for_launch(versions(), "child", "1.20.1"), parent);
  EXPECT_EQ(resolve_natives_dir_for_launch(versions(), "child", std::nullopt), own);
  fakes::write_file(own / "b.so", "x");
  // The parent's folder still has its file; own natives take precedence as soon as there are some.
  EXPECT_EQ(resolve_natives_dir_for_launch(versions(), "child", "1.20.1"), own);
}

// Below 26 everything goes straight into the natives folder, and 25.4-rc1 still counts as below.
// From 26 the library decides the sub-folder, with "java" for whatever matches no known kind. The
// JNA-upper case has a neutral jar path, so the match must come from the library name and ignore
// letter case.
TEST(NativesExtractDir, SplitsByKindFromVersion26) {
  const fs::path n = "/n";
  struct Case {
    const char* version;
    const char* library;
    const char* jar;
    fs::path expected;
  } cases[] = {
      {"26.1", "org.lwjgl:lwjgl-glfw:3.3.3", "org/lwjgl/lwjgl-glfw.jar", n / "lwjgl"},
      {"26.1", "net.java.dev.jna:jna:5", "net/java/dev/jna/jna.jar", n / "jna"},
      {"26.1", "io.netty:netty-transport-native-epoll:4", "io/x.jar", n / "netty"},
      {"26.1", "com.example:other:1", "com/example/other.jar", n / "java"},
      {"26.1", "com.example:JNA-upper:1", "x.jar", n / "jna"},
      {"1.21", "org.lwjgl:lwjgl-glfw:3.3.3", "org/lwjgl/lwjgl-glfw.jar", n},
      {"25.4-rc1", "org.lwjgl:lwjgl:3", "x.jar", n},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.library);
    EXPECT_EQ(resolve_natives_extract_dir(n, c.version, c.library, c.jar), c.expected);
  }
}

}  // namespace
