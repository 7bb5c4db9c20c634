/*
 * Checks the reading of loader version lists, promotion tables and loader profiles, and the
 * writing of a profile back to JSON. Lists and promotions are only read, and the tests look at
 * which keys are required, which fall back to a default and what the error says. A profile goes
 * further: it is read, written in compact form and read again, and both reads must give equal
 * records.
 */
#include "services/game/version_types/loader_meta.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace services::game::version_types;

TEST(LoaderMetaRead, FabricAndQuiltLists) {
  auto games = ::json::read<std::vector<LoaderMetaGameVersion>>(
      R"([{"version": "1.20.1", "stable": true}, {"version": "23w31a", "stable": false}])");
  ASSERT_TRUE(games) << games.error();
  // The two entries differ in "stable", but that flag leaves no trace in the records.
  EXPECT_EQ(*games, (std::vector<LoaderMetaGameVersion>{{"1.20.1"}, {"23w31a"}}));

  auto fabric = ::json::read<std::vector<FabricLoaderEntry>>(R"([
    {"loader": {"separator": ".", "build": 11, "maven": "net.fabricmc:fabric-loader:0.15.11",
                "version": "0.15.11", "stable": true},
     "intermediary": {"maven": "net.fabricmc:intermediary:1.20.1", "version": "1.20.1"}},
    {"loader": {"version": "0.15.10"}}
  ])");
  ASSERT_TRUE(fabric) << fabric.error();
  EXPECT_EQ((*fabric)[0].loader, (FabricLoaderInfo{"0.15.11", 11, true}));
  // Only the version was given here, so build falls back to 0 and stable to false.
  EXPECT_EQ((*fabric)[1].loader, (FabricLoaderInfo{"0.15.10", 0, false}));

  // The line break in the input proves that lines are counted. Column 20 is the last character
  // before the closing brace of the second entry, because the brace itself is not counted when a
  // field is missing.
  auto no_loader = ::json::read<std::vector<FabricLoaderEntry>>(
      "[{\"loader\": {\"version\": \"1\"}},\n {\"intermediary\": {}}]");
  ASSERT_FALSE(no_loader);
  EXPECT_EQ(no_loader.error(), "missing field `loader` at line 2 column 20");

  // Quilt builds are signed, so -3 is kept. The Fabric build below is a u32 and refuses -1, with
  // the column pointing at the last digit.
  auto quilt = ::json::read<std::vector<QuiltLoaderEntry>>(
      R"([{"loader": {"version": "0.26.0", "build": -3}}, {"loader": {"version": "0.25.0"}}])");
  ASSERT_TRUE(quilt) << quilt.error();
  EXPECT_EQ((*quilt)[0].loader.build, -3);
  EXPECT_EQ((*quilt)[1].loader.build, 0);

  auto fabric_negative =
      ::json::read<std::vector<FabricLoaderEntry>>(R"([{"loader": {"version": "1", "build": -1}}])");
  ASSERT_FALSE(fabric_negative);
  EXPECT_EQ(fabric_negative.error(),
            "invalid value: integer `-1`, expected u32 at line 1 column 40");
}

TEST(LoaderMetaRead, ForgePromotions) {
  // The keys of promos are data and not field names, so a repeated one is no error: the later
  // "47.2.20" replaces "47.2.0" and two entries remain out of three.
  auto promos = ::json::read<ForgePromotionsSlim>(R"({
    "homepage": "https://files.example/",
    "promos": {"1.20.1-latest": "47.2.0", "1.20.1-recommended": "47.1.0", "1.20.1-latest": "47.2.20"}
  })");
  ASSERT_TRUE(promos) << promos.error();
  EXPECT_EQ(promos->promos.size(), 2u);
  EXPECT_EQ(promos->promos.at("1.20.1-latest"), "47.2.20");
  // A number is not converted to text; one bad entry fails the whole table.
  EXPECT_EQ(::json::read<ForgePromotionsSlim>(R"({"promos": {"1.7.10-latest": 10}})").error(),
            "invalid type: integer `10`, expected a string at line 1 column 31");
  EXPECT_EQ(::json::read<ForgePromotionsSlim>(R"({"homepage": "h"})").error(),
            "missing field `promos` at line 1 column 16");
}

// The service's profile carries keys that profile.json does not keep.
const char* kServiceProfile = R"({
  "id": "fabric-loader-0.15.11-1.20.1",
  "inheritsFrom": "1.20.1",
  "releaseTime": "2024-05-09T19:41:21+0000",
  "type": "release",
  "mainClass": "net.fabricmc.loader.impl.launch.knot.KnotClient",
  "arguments": {"game": [], "jvm": ["-DFabricMcEmu= net.minecraft.client.main.Main "]},
  "libraries": [
    {"name": "org.ow2.asm:asm:9.6", "url": "https://maven.example/", "md5": "x", "sha1": "y", "size": 123017},
    {"name": "net.fabricmc:intermediary:1.20.1"}
  ]
})";

TEST(FabricProfileRoundTrip, WrittenCompactWithEveryKey) {
  auto profile = ::json::read<FabricProfile>(kServiceProfile);
  ASSERT_TRUE(profile) << profile.error();
  const std::string written = write_fabric_profile(*profile);
  // releaseTime, type, md5 and sha1 are dropped, and jvm moves ahead of game. The second library
  // had no url or size, so they are written as null and 0. The spaces inside the jvm argument must
  // survive untouched.
  EXPECT_EQ(
      written,
      R"({"id":"fabric-loader-0.15.11-1.20.1","inheritsFrom":"1.20.1",)"
      R"("mainClass":"net.fabricmc.loader.impl.launch.knot.KnotClient",)"
      R"("arguments":{"jvm":["-DFabricMcEmu= net.minecraft.client.main.Main "],"game":[]},)"
      R"("libraries":[{"name":"org.ow2.asm:asm:9.6","url":"https://maven.example/","size":123017},)"
      R"({"name":"net.fabricmc:intermediary:1.20.1","url":null,"size":0}]})");
  auto again = ::json::read<FabricProfile>(written);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *profile);

  // Absent arguments and libraries are written as empty lists, so the output has the same
  // top-level keys as a full profile.
  auto bare =
      ::json::read<FabricProfile>(R"({"id": "q", "inheritsFrom": "1.20.1", "mainClass": "M"})");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(
      write_fabric_profile(*bare),
      R"({"id":"q","inheritsFrom":"1.20.1","mainClass":"M","arguments":{"jvm":[],"game":[]},"libraries":[]})");

  auto orphan = ::json::read<FabricProfile>(R"({"id": "q", "mainClass": "M"})");
  ASSERT_FALSE(orphan);
  EXPECT_EQ(orphan.error(), "missing field `inheritsFrom` at line 1 column 28");
}

TEST(FabricProfileRead, BytesMustBeUtf8) {
  // An ordinary literal is needed because a raw string would not turn \xFF into a byte. Column 10
  // is that byte: eight characters up to the opening quote, then q, then 0xFF.
  auto bad = ::json::read<FabricProfile>(
      "{\"id\": \"q\xFF\", \"inheritsFrom\": \"1\", \"mainClass\": \"M\"}");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid unicode code point at line 1 column 10");
}

}  // namespace
