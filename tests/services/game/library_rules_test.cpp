/*
 * Checks the rules that decide whether a library applies to a host, which native jar it brings
 * there, and how library names and versions are read. Host-dependent tables run each row against
 * an arm64 Mac and an x86_64 Linux passed in explicitly, and small builders keep the rows down to
 * what differs. The remaining tests cover plain text functions, except the last one, which edits a
 * library list and sets an address in the shared environment overlay, so it resets that overlay
 * before and after.
 */
#include "services/game/library_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "env/overlay.hpp"

namespace {

using namespace services::game::library_rules;
using services::game::version_types::LibraryRule;

// The two hosts differ in both system and architecture, so a row can tell a rule on one from a
// rule on the other.
const platform::Host& mac = platform::macos_arm64_host();
const platform::Host& lin = platform::linux_x86_64_host();

// The other fields keep their defaults; in particular there are no rules, and such a library
// applies on both hosts.
Library named(std::string name) {
  Library library;
  library.name = std::move(name);
  return library;
}

// With neither argument the rule has no OS part at all and matches any host. With only an
// architecture the name stays open, so `allow(std::nullopt, "64")` matches both the Mac and Linux.
LibraryRule allow(std::optional<std::string> name = std::nullopt,
                  std::optional<std::string> arch = std::nullopt) {
  if (!name && !arch) return {"allow", std::nullopt};
  return {"allow", OsRule{std::move(name), std::move(arch)}};
}
// Same shapes as `allow`. The rows pair it with an `allow`, because a non-empty rule list in which
// nothing allows the host refuses the library.
LibraryRule disallow(std::optional<std::string> name = std::nullopt,
                     std::optional<std::string> arch = std::nullopt) {
  if (!name && !arch) return {"disallow", std::nullopt};
  return {"disallow", OsRule{std::move(name), std::move(arch)}};
}

TEST(LibraryRules, OsInfoNamesTheHost) {
  // Rules know the Mac as "osx" and its processor as "aarch64", not "arm64". The extra parentheses
  // keep the comma between the template arguments from splitting the macro's arguments.
  EXPECT_EQ(os_info(mac), (std::pair<std::string_view, std::string_view>("osx", "aarch64")));
  EXPECT_EQ(os_info(lin), (std::pair<std::string_view, std::string_view>("linux", "x86_64")));
  // Called without a host, the function must answer as for Linux on x86_64, so this line relies on
  // that being the default host.
  EXPECT_EQ(os_info(), os_info(lin));
}

TEST(LibraryRules, LibraryAppliesOnBothHosts) {
  // Order does not matter: a library with rules needs a matching allow and no matching disallow.
  // For "disallow osx, then allow" both rules match on the Mac and the answer is no, where a
  // last-match-wins reading would say yes; on Linux only the allow matches, so it applies. An
  // action other than the two known ones counts as neither.
  struct Case {
    const char* name;
    std::vector<LibraryRule> rules;
    bool on_mac;
    bool on_linux;
  } cases[] = {
      {"no rules", {}, true, true},
      {"allow osx", {allow("osx")}, true, false},
      {"allow linux", {allow("linux")}, false, true},
      {"allow, then disallow osx", {allow(), disallow("osx")}, false, true},
      {"disallow osx, then allow", {disallow("osx"), allow()}, false, true},
      {"disallow windows, then allow", {disallow("windows"), allow()}, true, true},
      {"allow osx x86", {allow("osx", "x86")}, false, false},
      {"allow osx aarch64", {allow("osx", "aarch64")}, true, false},
      {"allow arch 64", {allow(std::nullopt, "64")}, true, true},
      {"allow arch x86", {allow(std::nullopt, "x86")}, false, false},
      {"allow arch x86_64", {allow(std::nullopt, "x86_64")}, false, true},
      {"allow arch arm64", {allow(std::nullopt, "arm64")}, false, false},
      {"allow arch arm", {allow(std::nullopt, "arm")}, false, false},
      {"disallow arch x86, then allow", {disallow(std::nullopt, "x86"), allow()}, true, true},
      {"name case matters", {allow("OSX"), allow("Linux")}, false, false},
      {"unknown action ignored", {{"permit", std::nullopt}}, false, false},
      {"rules that match nothing", {allow("windows")}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Library library = named("g:a:1");
    library.rules = c.rules;
    EXPECT_EQ(library_applies(library, mac), c.on_mac);
    EXPECT_EQ(library_applies(library, lin), c.on_linux);
  }
}

// The rule has to stand at the end of the host's architecture: "x86" and "86" occur in "x86_64"
// but not at its end, so they fail. "64" fits both hosts, while "ch64" is cut out of the middle of
// a word and does not fit "aarch64". An empty rule asks for nothing and matches.
TEST(LibraryRules, ArchitectureIsComparedByWholeWordsAtTheEnd) {
  struct Case {
    const char* rule;
    const char* host;
    bool matches;
  } cases[] = {
      {"aarch64", "aarch64", true}, {"64", "aarch64", true},      {"x86", "aarch64", false},
      {"arm64", "aarch64", false},  {"arm", "aarch64", false},    {"ch64", "aarch64", false},
      {"x86_64", "x86_64", true},   {"64", "x86_64", true},       {"x86", "x86_64", false},
      {"86", "x86_64", false},      {"x86_64x", "x86_64", false}, {"", "x86_64", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rule) + " on " + c.host);
    EXPECT_EQ(arch_matches(c.rule, c.host), c.matches);
  }
}

// Rows tell artifacts apart by path alone; the address is the same for all of them.
LibraryArtifact artifact(std::string path) { return {std::move(path), "https://l/x.jar", {}, 0}; }
// Turns a null result into text, so that a missing jar and a wrong jar both show as a readable
// mismatch. No row may use "none" as a path.
std::string path_of(const LibraryArtifact* found) { return found ? found->path : "none"; }

TEST(LibraryRules, NativeArtifactForEachHost) {
  // Builds a library whose name gives no hint of a system, so the choice rests on the classifiers
  // and the optional `natives` map.
  const auto with = [](std::map<std::string, LibraryArtifact> classifiers,
                       std::optional<std::map<std::string, nlohmann::json>> natives = {}) {
    Library library = named("org.lwjgl:lwjgl:3.2.2");
    library.downloads.classifiers = std::move(classifiers);
    library.natives = std::move(natives);
    return library;
  };
  // Without a `natives` map the resolver goes by known classifier names, the one for the host's
  // architecture before the generic one. With a map, the entry for the system names the key:
  // "natives-linux-${arch}" becomes "natives-linux-64" on x86_64. In the row with the number 5 the
  // "natives-osx" jar is present, yet nothing is chosen, since no usable entry points to it.
  struct Case {
    const char* name;
    Library library;
    const char* on_mac;  // path of the chosen artifact; null: none
    const char* on_linux;
  } cases[] = {
      {"arm build preferred on macOS",
       with({{"natives-macos", artifact("mac")},
             {"natives-macos-arm64", artifact("mac-arm")},
             {"natives-linux", artifact("linux")},
             {"natives-linux-arm64", artifact("linux-arm")}}),
       "mac-arm", "linux"},
      {"generic macOS classifier", with({{"natives-macos", artifact("mac")}}), "mac", nullptr},
      {"the library's own natives entry",
       with({{"natives-osx", artifact("osx")}, {"natives-linux-64", artifact("linux64")}},
            std::map<std::string, nlohmann::json>{{"osx", "natives-osx"},
                                                  {"linux", "natives-linux-${arch}"}}),
       "osx", "linux64"},
      {"a natives entry that is not text counts for nothing",
       with({{"natives-osx", artifact("osx")}}, std::map<std::string, nlohmann::json>{{"osx", 5}}),
       nullptr, nullptr},
      {"arm Linux build never chosen on x86_64",
       with({{"natives-linux-arm64", artifact("linux-arm")}}), nullptr, nullptr},
      {"classifier names match exactly", with({{"Natives-Macos", artifact("mac")}}), nullptr,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(path_of(resolve_native_artifact(c.library, mac)), c.on_mac ? c.on_mac : "none");
    EXPECT_EQ(path_of(resolve_native_artifact(c.library, lin)), c.on_linux ? c.on_linux : "none");
  }
  // A `natives` entry names a key, but here there is no classifier map to look it up in; the
  // answer must be null, not a failure.
  Library no_classifiers = named("g:a:1");
  no_classifiers.natives = std::map<std::string, nlohmann::json>{{"osx", "natives-osx"}};
  EXPECT_EQ(resolve_native_artifact(no_classifiers, mac), nullptr);
}

TEST(LibraryRules, NativeJarPaths) {
  // The word needs a dash on both sides and the name must end in ".jar", in any letter case.
  // "lwjgl-natives.jar" fails for want of the second dash, and backslashes in the path do no harm.
  EXPECT_TRUE(
      is_probably_native_jar_path("libraries/org/lwjgl/lwjgl-glfw-natives-macos-arm64.jar"));
  EXPECT_TRUE(is_probably_native_jar_path("X-NATIVES-Y.JAR"));
  EXPECT_TRUE(is_probably_native_jar_path("org\\lwjgl\\lwjgl-3.3.1-natives-linux.jar"));
  EXPECT_FALSE(is_probably_native_jar_path("lwjgl-natives.jar"));
  EXPECT_FALSE(is_probably_native_jar_path("lwjgl-3.3.1-natives-linux.zip"));
  EXPECT_FALSE(is_probably_native_jar_path(""));
}

TEST(LibraryRules, MavenCoordinates) {
  // Only the first two colons split, so a classifier stays glued to the version.
  auto coords = parse_library_coords("g:a:1.0:natives-macos");
  ASSERT_TRUE(coords);
  EXPECT_EQ(coords->group, "g");
  EXPECT_EQ(coords->artifact, "a");
  EXPECT_EQ(coords->version, "1.0:natives-macos");
  // All three parts must be present and non-empty; "a:b:" has its two colons but an empty version.
  for (const char* bad : {"a:b", "a::c", ":b:c", "a:b:", "abc", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_library_coords(bad));
  }
  EXPECT_EQ(fabric_library_path("net.fabricmc:intermediary:1.20.1"),
            "net/fabricmc/intermediary/1.20.1/intermediary-1.20.1.jar");
  // Unlike `maven_path`, this function does not set a fourth part aside: "9.6:sources" is used
  // whole, in both the folder and the file name.
  EXPECT_EQ(fabric_library_path("org.ow2.asm:asm:9.6:sources"),
            "org/ow2/asm/asm/9.6:sources/asm-9.6:sources.jar");
  EXPECT_EQ(fabric_library_path("x:y"), "x:y.jar");
  EXPECT_EQ(fabric_library_path("x"), "x.jar");
}

// Versions are compared part by part, and any character other than an ASCII letter or digit
// separates parts, which is why "+build.1" equals "-build-1" and the two bytes of "é" act like a
// dot. Two numeric parts compare as numbers, so 10 beats 9 and "01" equals "1". If either is not a
// number both compare as text, so "10" comes before "9a".
TEST(LibraryRules, CompareVersionLike) {
  using std::strong_ordering;
  // A missing part counts as 0: "1.20" equals "1.20.0", and against "1.20.beta" the text "0" sorts
  // before "beta". The largest value that fits in 64 bits, 18446744073709551615, still compares as
  // a number and beats 9.
  struct Case {
    const char* a;
    const char* b;
    strong_ordering order;
  } cases[] = {
      {"1.10", "1.9", strong_ordering::greater},
      {"1.0.0", "1.0", strong_ordering::equal},
      {"1.20", "1.20.0", strong_ordering::equal},
      {"1.20", "1.20.beta", strong_ordering::less},
      {"0.15.11+build.1", "0.15.11-build-1", strong_ordering::equal},
      {"01", "1", strong_ordering::equal},
      {"10", "9a", strong_ordering::less},
      {"beta", "rc", strong_ordering::less},
      {"1.0-rc", "1.0-rc1", strong_ordering::less},
      {"1\xC3\xA9"
       "2",
       "1.2", strong_ordering::equal},
      // 21 digits do not fit in 64 bits: compared as text, so "2" wins over "1...".
      {"100000000000000000000", "2", strong_ordering::less},
      {"18446744073709551615", "9", strong_ordering::greater},
      {"", "0.0", strong_ordering::equal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(compare_version_like(c.a, c.b), c.order);
    // Swapping the arguments must mirror the answer. `0 <=> order` does the mirroring: greater
    // becomes less, and equal stays equal.
    EXPECT_EQ(compare_version_like(c.b, c.a), 0 <=> c.order);
  }
}

TEST(LibraryRules, FabricIntermediaryAddedOnce) {
  env::reset_for_tests();
  // The closing slash is deliberate input: the address expected below has a single slash at the
  // join.
  env::set("QUARNEL_FABRIC_MAVEN_URL", "http://127.0.0.1:9/maven/", env::Override::yes);
  // The list already has an intermediary, but for 1.20. Presence goes by version too, so that
  // entry does not stand in for 1.20.1 and is left in place.
  std::vector<Library> libraries{named("net.fabricmc:fabric-loader:0.15.11"),
                                 named("net.fabricmc:intermediary:1.20")};
  ensure_fabric_intermediary_library(libraries, "1.20.1");
  // The second call finds the entry added by the first and changes nothing: 2 libraries plus 1
  // make the 3 expected below.
  ensure_fabric_intermediary_library(libraries, "1.20.1");
  ASSERT_EQ(libraries.size(), 3u);
  const Library& added = libraries[2];
  EXPECT_EQ(added.name, "net.fabricmc:intermediary:1.20.1");
  EXPECT_TRUE(added.rules.empty());
  EXPECT_EQ(added.extract, std::nullopt);
  EXPECT_EQ(added.natives, std::nullopt);
  EXPECT_EQ(added.downloads.classifiers, std::nullopt);
  EXPECT_EQ(added.downloads.artifact,
            (LibraryArtifact{
                "net/fabricmc/intermediary/1.20.1/intermediary-1.20.1.jar",
                "http://127.0.0.1:9/maven/net/fabricmc/intermediary/1.20.1/intermediary-1.20.1.jar",
                std::nullopt, 0}));
  // The overlay is shared by the whole process, so the local address must not reach later tests.
  env::reset_for_tests();
}

}  // namespace
