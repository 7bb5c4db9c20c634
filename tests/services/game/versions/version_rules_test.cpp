// The catalogue's pure rules: version ordering, channels, Maven metadata, NeoForge game
// versions and manifest-id resolution.
#include <gtest/gtest.h>

#include <vector>

#include "services/game/versions/manifest.hpp"
#include "services/game/versions/maven_metadata.hpp"
#include "services/game/versions/neoforge_versions.hpp"
#include "services/game/versions/version_order.hpp"

namespace {

using namespace services::game::versions;
using services::game::version_types::LoaderVersionChannel;
using services::game::version_types::ManifestVersion;

// `less` puts the first argument ahead in a newest-first list. Dotted parts compare as numbers, so
// 47.2.0 goes ahead of 47.1.10. A missing part doesn't decide: 1.0 and 1.0.0 are level, which
// leaves the text to break the tie.
TEST(VersionOrder, DotVersionsSortLargestFirst) {
  struct Case {
    const char* a;
    const char* b;
    std::strong_ordering want;  // less: a ranks first
  };
  const Case cases[] = {
      {"47.2.0", "47.1.10", std::strong_ordering::less},
      {"47.1.10", "47.2.0", std::strong_ordering::greater},
      {"1.0", "1.0.0", std::strong_ordering::greater},  // level on numbers; the larger text first
      {"21.0.0-beta", "21.0.0", std::strong_ordering::less},
      {"1.0", "1.0", std::strong_ordering::equal},
      {"rc1", "99999999999", std::strong_ordering::less},  // no usable number: larger text first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(cmp_dot_version_desc(c.a, c.b), c.want);
  }
  // 47.2.0 appears twice in a row and once apart, so dropping equal neighbours before sorting
  // would leave a copy. 47.10.1 must lead because 10 is more than 2, where text order would put it
  // behind.
  std::vector<std::string> v{"47.1.10", "47.2.0", "47.2.0", "47.10.1", "47.2.0"};
  dedupe_sort_versions(v);
  EXPECT_EQ(v, (std::vector<std::string>{"47.10.1", "47.2.0", "47.1.10"}));
}

// Letter case is ignored, and alpha wins over beta when a version holds both.
TEST(VersionOrder, ChannelsFromVersionText) {
  EXPECT_EQ(channel_from_version_string("0.1-ALPHA.2"), LoaderVersionChannel::alpha);
  EXPECT_EQ(channel_from_version_string("alpha-beta"), LoaderVersionChannel::alpha);
  for (const char* beta : {"0.26.0-beta.1", "1.0-pre1", "prerelease", "2.0-rc1", "24w14a-snapshot"})
    EXPECT_EQ(channel_from_version_string(beta), LoaderVersionChannel::beta) << beta;
  // A version without a marker yields no channel at all, rather than a stable one. In 2.0rc1 the
  // marker has no dash in front, unlike 2.0-rc1 above, and is not recognised.
  for (const char* none : {"47.2.0", "0.26.0", "2.0rc1"})
    EXPECT_EQ(channel_from_version_string(none), std::nullopt) << none;
}

// Values come back in document order with the spaces around them trimmed; empty and blank elements
// are dropped.
TEST(MavenMetadata, VersionsByPlainTextSearch) {
  EXPECT_EQ(parse_maven_metadata_versions(R"(<metadata><versioning><versions>
      <version> 1.20.1-47.2.0 </version><version></version><version>  </version>
      <version>1.20.1-47.1.0</version>
    </versions></versioning></metadata>)"),
            (std::vector<std::string>{"1.20.1-47.2.0", "1.20.1-47.1.0"}));
  EXPECT_EQ(parse_maven_metadata_versions("<version>a</version><version>b"),
            (std::vector<std::string>{"a"}));
  EXPECT_TRUE(parse_maven_metadata_versions("<versions/>").empty());
}

TEST(NeoForgeVersions, GameVersionOfABuild) {
  struct Case {
    const char* build;
    std::optional<std::string> mc;
  };
  const Case cases[] = {
      {"21.1.77", "1.21.1"},
      {"21.0.167", "1.21"},
      {"20.4.237-beta", "1.20.4"},
      {"21.1", "1.21.1"},
      {"25.3.1", "1.25.3"},
      {"26.1", "26.1"},
      {"26.1.2.7", "26.1.2"},
      {"26.1.0.1-beta+snapshot-3", "26.1"},
      {"21.0", "1.21"},
      {"26.1.0", "26.1"},
      {"26.1.x", std::nullopt},
      {"0.25w14craftmine.3", std::nullopt},
      {"21", std::nullopt},
      {"x.1.2", std::nullopt},
      {"21.01.3", "1.21.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.build);
    EXPECT_EQ(parse_neoforge_mc_version(c.build), c.mc);
  }
}

// The game version derived from the build must equal the wanted one as a whole, with 1.21 and
// 1.21.0 counting as the same. A prefix test would not do: 21.10.5 belongs to 1.21.10, not 1.21.1.
TEST(NeoForgeVersions, BuildMatchesGameVersion) {
  struct Case {
    const char* build;
    const char* game;
    bool want;
  };
  const Case cases[] = {
      {"21.0.167", "1.21", true},    {"21.0.167", "1.21.0", true},
      {"21.1.77", "1.21.1", true},   {"21.1.77", "1.21", false},
      {"21.0.167", "1.21.1", false}, {"21.10.5", "1.21.1", false},
      {"21.1.77", "1.20.1", false},  {"26.1.2.7", "26.1.2", true},
      {"26.1.2.7", "26.1", false},   {"26.1.0.3", "26.1", true},
      {"26.1", "26.1.2", false},     {"21.1.77", "1.21.1-pre1", false},
      {"abc", "1.21", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.build) + " for " + c.game);
    EXPECT_EQ(neoforge_build_matches_mc(c.build, c.game), c.want);
  }
}

// Only digits after +snapshot- change the version; snapshot-x leaves plain 26.1. A build with no
// readable version gives back the second argument, even though it ends in snapshot-3.
TEST(NeoForgeVersions, SnapshotBuildsInstallOverTheirSnapshot) {
  EXPECT_EQ(neoforge_minecraft_version_for_install("26.1.0.1-beta+snapshot-3", "26.1"),
            "26.1-snapshot-3");
  EXPECT_EQ(neoforge_minecraft_version_for_install("26.1.0.1-beta", "26.1"), "26.1");
  EXPECT_EQ(neoforge_minecraft_version_for_install("26.1.0.1+snapshot-x", "26.1"), "26.1");
  EXPECT_EQ(neoforge_minecraft_version_for_install("snap+snapshot-3", "fallback"), "fallback");
}

// Keeps the order given, since resolution can depend on which entry is listed first.
std::vector<ManifestVersion> entries(
    std::initializer_list<std::pair<const char*, const char*>> ids) {
  std::vector<ManifestVersion> out;
  for (auto [id, type] : ids) out.push_back({id, type, std::string("https://m/") + id, "t"});
  return out;
}

TEST(ManifestIds, YearNumberedVersionsResolveToAListedOne) {
  const auto manifest = entries({{"26.1-snapshot-5", "snapshot"},
                                 {"26.1-snapshot-4", "snapshot"},
                                 {"26.1.1", "release"},
                                 {"26.1.2", "release"},
                                 {"26.1.3", "snapshot"},
                                 {"26.1", "release"},
                                 {"1.20.1", "release"}});
  EXPECT_EQ(resolve_manifest_version_id(manifest, "1.20.1"), "1.20.1");
  // 26.1.4 is not listed, so a 26.1 point release stands in: 26.1.2, not 26.1.1 although that is
  // listed first, and not 26.1.3, which is a snapshot.
  EXPECT_EQ(resolve_manifest_version_id(manifest, "26.1.4"), "26.1.2");
  EXPECT_EQ(resolve_manifest_version_id(manifest, "1.20.9"), std::nullopt);  // first number 1

  // 26.1 itself is not "26.1.<digits>", so the first "26.1-" entry stands in.
  const auto no_point_releases = entries(
      {{"26.1", "release"}, {"26.1-snapshot-5", "snapshot"}, {"26.1-snapshot-4", "snapshot"}});
  EXPECT_EQ(resolve_manifest_version_id(no_point_releases, "26.1.0"), "26.1-snapshot-5");
  // A plain 26.1 does not stand in for 26.1.0 even when it is the only entry.
  EXPECT_EQ(resolve_manifest_version_id(entries({{"26.1", "release"}}), "26.1.0"), std::nullopt);
  EXPECT_EQ(resolve_manifest_version_id(manifest, "27"), std::nullopt);
}

}  // namespace
