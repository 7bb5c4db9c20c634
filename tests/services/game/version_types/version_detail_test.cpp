/*
 * Checks how version descriptions, the version manifest and the asset index are read from JSON
 * text into records. Two sample documents, one in the modern shape and one in the old, go through
 * the same reader, and the tests then look at what was kept, defaulted or skipped. Smaller inputs
 * probe single rules about absent, null, repeated and out-of-range values. A failed read yields
 * one message with a line and column, which is compared word for word, so even a shifted position
 * fails a test.
 */
#include "services/game/version_types/version_detail.hpp"

#include <gtest/gtest.h>

#include <string>

#include "services/game/version_types/asset_index.hpp"
#include "services/game/version_types/manifest.hpp"

namespace {

using namespace services::game::version_types;

// Shaped like a modern release description: argument lists with rules and features, split
// library artifacts, and keys the record does not list (logging, downloads.server, ...).
const char* kModern = R"({
  "arguments": {
    "game": ["--username", "${auth_player_name}",
      {"rules": [{"action": "allow", "features": {"is_demo_user": true}}], "value": "--demo"},
      {"rules": [{"action": "allow", "features": {"has_custom_resolution": true}}],
       "value": ["--width", "${resolution_width}"]}],
    "jvm": [
      {"rules": [{"action": "allow", "os": {"name": "osx"}}], "value": ["-XstartOnFirstThread"]},
      {"rules": [{"action": "allow", "os": {"arch": "x86"}}], "value": "-Xss1M"},
      "-Djava.library.path=${natives_directory}", "-cp", "${classpath}"]
  },
  "assetIndex": {"id": "5", "sha1": "bd5b1d5b", "size": 417871, "totalSize": 627452930,
                 "url": "https://meta.example/v1/packages/5.json"},
  "assets": "5",
  "complianceLevel": 1,
  "downloads": {
    "client": {"sha1": "0c3ec587", "size": 23028853, "url": "https://meta.example/client.jar"},
    "server": {"sha1": "84194a21", "size": 49150256, "url": "https://meta.example/server.jar"}
  },
  "id": "1.20.1",
  "javaVersion": {"component": "java-runtime-gamma", "majorVersion": 17},
  "libraries": [
    {"downloads": {"artifact": {"path": "com/mojang/logging/1.1.1/logging-1.1.1.jar",
       "sha1": "832b8e6674", "size": 15343, "url": "https://libraries.example/logging-1.1.1.jar"}},
     "name": "com.mojang:logging:1.1.1"},
    {"downloads": {"artifact": {"path": "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-macos-arm64.jar",
       "url": "https://libraries.example/lwjgl-3.3.1-natives-macos-arm64.jar"}},
     "name": "org.lwjgl:lwjgl:3.3.1:natives-macos-arm64",
     "rules": [{"action": "allow", "os": {"name": "osx", "version": "^10\\.5\\.\\d$"}}]}
  ],
  "logging": {"client": {"argument": "-Dlog4j.configurationFile=${path}",
    "file": {"id": "client-1.12.xml", "size": 888, "url": "https://x"}, "type": "log4j2-xml"}},
  "mainClass": "net.minecraft.client.main.Main",
  "minimumLauncherVersion": 21,
  "releaseTime": "2023-06-12T13:25:51+00:00",
  "type": "release"
})";

// Shaped like an old description: one argument line, natives by classifier with "${arch}",
// extraction exclusions and a disallow rule.
const char* kLegacy = R"({
  "id": "1.8.9",
  "minecraftArguments": "--username ${auth_player_name} --version ${version_name}",
  "mainClass": "net.minecraft.client.main.Main",
  "assets": "1.8",
  "libraries": [
    {"name": "tv.twitch:twitch-platform:6.5",
     "rules": [{"action": "allow"}, {"action": "disallow", "os": {"name": "linux"}}],
     "natives": {"linux": "natives-linux", "windows": "natives-windows-${arch}", "osx": "natives-osx"},
     "extract": {"exclude": ["META-INF/"]},
     "downloads": {
       "artifact": {"path": "tv/twitch/twitch-platform/6.5/twitch-platform-6.5.jar", "url": "https://l/a.jar", "size": 5},
       "classifiers": {
         "natives-osx": {"path": "tv/twitch/twitch-platform/6.5/twitch-platform-6.5-natives-osx.jar",
                         "url": "https://l/osx.jar", "sha1": "aa", "size": 7},
         "natives-windows-64": {"path": "w64.jar", "url": "https://l/w64.jar"}}}},
    {"name": "com.paulscode:codecjorbis:20101023"}
  ]
})";

TEST(VersionDetailRead, ModernDescription) {
  auto detail = ::json::read<VersionDetail>(kModern);
  // A fatal check comes first because the lines below dereference the result; on failure the test
  // stops here and prints the reader's message.
  ASSERT_TRUE(detail) << detail.error();
  EXPECT_EQ(detail->mainClass, "net.minecraft.client.main.Main");
  EXPECT_EQ(detail->inheritsFrom, std::nullopt);
  EXPECT_EQ(detail->minecraftArguments, std::nullopt);
  ASSERT_TRUE(detail->downloads);
  // The record's order is url, sha1, size, which differs from the order in the document. The
  // server entry beside the client one is skipped.
  EXPECT_EQ(detail->downloads->client,
            (VersionDownloadInfo{"https://meta.example/client.jar", "0c3ec587", 23028853}));
  ASSERT_TRUE(detail->assetIndex);
  EXPECT_EQ(detail->assetIndex->id, "5");
  EXPECT_EQ(detail->assetIndex->totalSize, 627452930u);
  EXPECT_EQ(detail->assets, "5");
  EXPECT_EQ(detail->javaVersion, (JavaVersionInfo{"java-runtime-gamma", 17}));

  // The game list holds two plain strings followed by two conditional entries, so indexes 0 and 1
  // are plain and 2 and 3 carry rules. Document order is kept, which the index checks here and for
  // jvm depend on.
  ASSERT_EQ(detail->arguments.game.size(), 4u);
  EXPECT_EQ(*detail->arguments.game[0].as_plain(), "--username");
  // The accessor gives a pointer, which is checked before the lines below dereference it.
  const auto* demo = detail->arguments.game[2].as_with_rules();
  ASSERT_NE(demo, nullptr);
  EXPECT_EQ(demo->value, "--demo");
  ASSERT_EQ(demo->rules.size(), 1u);
  EXPECT_EQ(demo->rules[0].action, "allow");
  EXPECT_EQ(demo->rules[0].os, std::nullopt);
  // Features are held as raw JSON. The nested braces matter: a list of pairs that start with a
  // string builds the object {"is_demo_user": true}, while the flat list of two strings below
  // builds an array.
  EXPECT_EQ(demo->rules[0].features, nlohmann::json({{"is_demo_user", true}}));
  // The placeholder is kept as written, since reading does no substitution.
  EXPECT_EQ(detail->arguments.game[3].as_with_rules()->value,
            nlohmann::json({"--width", "${resolution_width}"}));
  ASSERT_EQ(detail->arguments.jvm.size(), 5u);
  // OsRule holds name and then arch. This condition gives only "x86", so the name stays empty
  // instead of becoming an empty string.
  EXPECT_EQ(detail->arguments.jvm[1].as_with_rules()->rules[0].os, (OsRule{std::nullopt, "x86"}));
  EXPECT_EQ(*detail->arguments.jvm[4].as_plain(), "${classpath}");

  ASSERT_EQ(detail->libraries.size(), 2u);
  // This library has no rules key, which reads as an empty list, and no classifiers, which stays
  // an empty optional.
  const Library& logging = detail->libraries[0];
  EXPECT_EQ(logging.name, "com.mojang:logging:1.1.1");
  EXPECT_TRUE(logging.rules.empty());
  EXPECT_EQ(logging.downloads.artifact->size, 15343u);
  EXPECT_EQ(logging.downloads.classifiers, std::nullopt);
  const Library& native = detail->libraries[1];
  EXPECT_EQ(native.downloads.artifact->size, 0u);  // size left out
  // An absent hash stays distinguishable from an empty one, whereas an absent size becomes a plain
  // 0.
  EXPECT_EQ(native.downloads.artifact->sha1, std::nullopt);
  // The os condition's "version" pattern is not part of the record.
  EXPECT_EQ(native.rules, (std::vector<LibraryRule>{{"allow", OsRule{"osx", std::nullopt}}}));
}

TEST(VersionDetailRead, LegacyDescription) {
  auto detail = ::json::read<VersionDetail>(kLegacy);
  ASSERT_TRUE(detail) << detail.error();
  EXPECT_EQ(detail->minecraftArguments, "--username ${auth_player_name} --version ${version_name}");
  // The old format has one argument line instead of lists. The absent arguments object becomes a
  // default record, so it can be compared and walked without a presence check, unlike the
  // optionals below.
  EXPECT_EQ(detail->arguments, VersionArguments{});
  EXPECT_EQ(detail->downloads, std::nullopt);
  EXPECT_EQ(detail->assetIndex, std::nullopt);
  EXPECT_EQ(detail->javaVersion, std::nullopt);
  ASSERT_EQ(detail->libraries.size(), 2u);
  const Library& twitch = detail->libraries[0];
  // Both rules are kept in document order: a general allow, then a disallow for linux.
  ASSERT_EQ(twitch.rules.size(), 2u);
  EXPECT_EQ(twitch.rules[1].action, "disallow");
  EXPECT_EQ(twitch.extract->exclude, std::vector<std::string>{"META-INF/"});
  // The "${arch}" part is left unexpanded. The classifiers are keyed by finished names such as
  // "natives-windows-64", so a lookup with this raw text would find nothing in this document.
  EXPECT_EQ(twitch.natives->at("windows"), "natives-windows-${arch}");
  ASSERT_TRUE(twitch.downloads.classifiers);
  EXPECT_EQ(twitch.downloads.classifiers->at("natives-osx").sha1, "aa");
  // This classifier gives only path and url, so the size defaults to 0 just as it does for a main
  // artifact.
  EXPECT_EQ(twitch.downloads.classifiers->at("natives-windows-64").size, 0u);
  // A library with nothing but a name: no downloads at all, always applies.
  EXPECT_EQ(detail->libraries[1].downloads, LibraryDownloads{});
  EXPECT_EQ(detail->libraries[1].extract, std::nullopt);
}

TEST(VersionDetailRead, PresenceRules) {
  // mainClass is the one key a description cannot do without; everything else is defaulted or
  // optional.
  auto bare = ::json::read<VersionDetail>(R"({"mainClass": "M"})");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_TRUE(bare->libraries.empty());
  EXPECT_EQ(bare->arguments, VersionArguments{});

  // Optional fields: null is no value, like an absent key.
  auto nulls = ::json::read<VersionDetail>(
      R"({"mainClass": "M", "inheritsFrom": null, "assetIndex": {"id": "1", "url": "u", "totalSize": null}})");
  ASSERT_TRUE(nulls) << nulls.error();
  EXPECT_EQ(nulls->inheritsFrom, std::nullopt);
  EXPECT_EQ(nulls->assetIndex->totalSize, std::nullopt);

  // 255 is the largest value the u8 field can hold; 256 is among the failures below.
  auto java = ::json::read<VersionDetail>(
      R"({"mainClass": "M", "javaVersion": {"component": "c", "majorVersion": 255}})");
  ASSERT_TRUE(java) << java.error();
  EXPECT_EQ(java->javaVersion->majorVersion, 255);

  // Keys the record does not list are skipped whatever they hold, however deep.
  auto skipped = ::json::read<VersionDetail>(
      R"({"x": [[[{"a": {"b": [1, 2.5, -3, null, true, "s"]}}]]], "mainClass": "M", "y": {"mainClass": 1},
          "id": 7, "libraries": [{"name": "n", "z": {"name": [], "rules": null}}]})");
  ASSERT_TRUE(skipped) << skipped.error();
  EXPECT_EQ(skipped->mainClass, "M");
  EXPECT_EQ(skipped->libraries[0].name, "n");
}

// The message is the complete expected text, position included. The document is kept as a string
// whose escapes spell out line breaks and raw bytes.
struct FailCase {
  const char* name;
  std::string document;
  const char* message;
};

TEST(VersionDetailRead, BrokenDescriptionsGiveOneMessageWithItsPosition) {
  const FailCase cases[] = {
      {"missing mainClass", "{\n  \"libraries\": []\n}",
       "missing field `mainClass` at line 3 column 0"},
      {"duplicate mainClass", "{\n  \"mainClass\": \"a\",\n  \"mainClass\": \"b\"\n}",
       "duplicate field `mainClass` at line 3 column 13"},
      {"arguments null", "{\"mainClass\": \"M\", \"arguments\": null}",
       "invalid type: null, expected struct VersionArguments at line 1 column 36"},
      {"null in a defaulted list", "{\"mainClass\": \"M\", \"libraries\": null}",
       "invalid type: null, expected a sequence at line 1 column 36"},
      {"library artifact without path",
       "{\"mainClass\": \"M\", \"libraries\": [{\"name\": \"n\",\n \"downloads\": {\"artifact\": "
       "{\"url\": \"u\"}}}]}",
       "missing field `path` at line 2 column 38"},
      {"library rule without action",
       "{\"mainClass\": \"M\", \"libraries\": [{\"name\": \"n\", \"rules\": [{\"os\": {\"name\": "
       "\"osx\"}}]}]}",
       "missing field `action` at line 1 column 79"},
      {"majorVersion 256",
       "{\"mainClass\": \"M\", \"javaVersion\": {\"component\": \"c\", \"majorVersion\": 256}}",
       "invalid value: integer `256`, expected u8 at line 1 column 72"},
      {"majorVersion -1",
       "{\"mainClass\": \"M\", \"javaVersion\": {\"component\": \"c\", \"majorVersion\": -1}}",
       "invalid value: integer `-1`, expected u8 at line 1 column 71"},
      {"size with a fraction",
       "{\"mainClass\": \"M\", \"downloads\": {\"client\": {\"url\": \"u\", \"size\": 8192.5}}}",
       "invalid type: floating point `8192.5`, expected u64 at line 1 column 70"},
      {"size with an exponent",
       "{\"mainClass\": \"M\", \"downloads\": {\"client\": {\"url\": \"u\", \"size\": 8e3}}}",
       "invalid type: floating point `8000.0`, expected u64 at line 1 column 67"},
      {"wrong type of a text", "{\"mainClass\": 5}",
       "invalid type: integer `5`, expected a string at line 1 column 15"},
      {"not an object", "[]",
       "invalid type: sequence, expected struct VersionDetail at line 1 column 0"},
      {"trailing characters", "{\"mainClass\": \"M\"}\n}",
       "trailing characters at line 2 column 1"},
      {"byte-order mark", "\xEF\xBB\xBF{\"mainClass\": \"M\"}",
       "expected value at line 1 column 1"},
      {"argument 42", "{\"mainClass\": \"M\", \"arguments\": {\"game\": [\"a\", 42]}}",
       "data did not match any variant of untagged enum ArgumentValue at line 1 column 49"},
      {"argument object without rules",
       "{\"mainClass\": \"M\", \"arguments\": {\"jvm\": [{\"value\": \"-Xmx\"}]}}",
       "data did not match any variant of untagged enum ArgumentValue at line 1 column 58"},
      {"argument rule with a bad os",
       "{\"mainClass\": \"M\", \"arguments\": {\"jvm\": [{\"rules\": [{\"os\": 1}], \"value\": "
       "\"v\"}]}}",
       "data did not match any variant of untagged enum ArgumentValue at line 1 column 77"},
      {"argument null", "{\"mainClass\": \"M\", \"arguments\": {\"jvm\": [null]}}",
       "data did not match any variant of untagged enum ArgumentValue at line 1 column 45"},
  };
  // Argument elements behave differently from library rules. A bad os inside an argument rule
  // loses its own message: the element matches neither form, and the general text is given at the
  // element's closing brace, column 77 in that row. The library rule without an action keeps its
  // precise message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto detail = ::json::read<VersionDetail>(c.document);
    // A fatal failure leaves the test, so later rows are not tried; the trace above names the row
    // that stopped it.
    ASSERT_FALSE(detail);
    EXPECT_EQ(detail.error(), c.message);
  }
}

TEST(VersionManifestRead, ReadsEntriesInOrderAndFailsAsAWhole) {
  // The latest block and the extra time, sha1 and complianceLevel keys are skipped. The second
  // entry lacks those extras and must read just as well.
  const char* manifest = R"({
    "latest": {"release": "1.20.1", "snapshot": "23w31a"},
    "versions": [
      {"id": "23w31a", "type": "snapshot", "url": "https://m/23w31a.json", "time": "t",
       "releaseTime": "2023-08-01T11:03:32+00:00", "sha1": "ab", "complianceLevel": 1},
      {"id": "1.20.1", "type": "release", "url": "https://m/1.20.1.json",
       "releaseTime": "2023-06-12T13:25:51+00:00"}
    ]
  })";
  auto read = ::json::read<VersionManifest>(manifest);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->versions.size(), 2u);
  // The list keeps the order of the document and is not sorted by id or release time.
  EXPECT_EQ(read->versions[0], (ManifestVersion{"23w31a", "snapshot", "https://m/23w31a.json",
                                                "2023-08-01T11:03:32+00:00"}));
  EXPECT_EQ(read->versions[1].id, "1.20.1");

  auto broken = ::json::read<VersionManifest>(
      "{\"versions\": [{\"id\": \"a\", \"type\": \"release\", \"url\": \"u\", \"releaseTime\": "
      "\"t\"},\n"
      "  {\"id\": \"b\", \"type\": \"release\", \"url\": \"u\"}]}");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "missing field `releaseTime` at line 2 column 43");
  // Unlike the libraries of a description, the versions list has no default, so an empty object is
  // refused.
  EXPECT_EQ(::json::read<VersionManifest>("{}").error(),
            "missing field `versions` at line 1 column 1");
}

TEST(AssetIndexRead, ObjectsByNameWithTheLaterOfTwoKept) {
  // Object names are map keys, so the repeated cave1.ogg is allowed and the later entry wins. That
  // differs from a repeated record field such as mainClass, which is an error.
  auto index = ::json::read<AssetIndexJson>(R"({
    "map_to_resources": false,
    "objects": {
      "icons/icon_16x16.png": {"hash": "bdf48ef6b5d0d23bbb02e17d04865216179f510a", "size": 3665},
      "minecraft/sounds/ambient/cave/cave1.ogg": {"hash": "old", "size": 1},
      "minecraft/sounds/ambient/cave/cave1.ogg": {"hash": "new", "size": 2}
    }
  })");
  ASSERT_TRUE(index) << index.error();
  // Three entries were written under two distinct names, so two remain.
  ASSERT_EQ(index->objects.size(), 2u);
  EXPECT_EQ(index->objects.at("icons/icon_16x16.png").size, 3665u);
  EXPECT_EQ(index->objects.at("minecraft/sounds/ambient/cave/cave1.ogg"), (AssetObject{"new", 2}));

  // A missing objects key gives an empty map, while null in its place is refused below: the
  // default covers absence only.
  auto empty = ::json::read<AssetIndexJson>("{}");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->objects.empty());

  // Here the size is required, unlike that of a library artifact, which falls back to 0. Column 30
  // is the end of "h", just before the brace that closes the entry.
  auto no_size = ::json::read<AssetIndexJson>(R"({"objects": {"a": {"hash": "h"}}})");
  ASSERT_FALSE(no_size);
  EXPECT_EQ(no_size.error(), "missing field `size` at line 1 column 30");
  EXPECT_EQ(::json::read<AssetIndexJson>(R"({"objects": null})").error(),
            "invalid type: null, expected a map at line 1 column 16");
}

}  // namespace
