/*
 * Checks the exact compact JSON written for game versions, loader options and installer records.
 * Whole strings are compared, so key names, key order and the lack of spaces are all part of the
 * contract. Nothing is read back here, which means a renamed or moved key shows up only as a text
 * mismatch.
 */
#include "services/game/version_types/catalogue.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace services::game::version_types;

TEST(CatalogueWrite, SnakeCaseKeysInOrderAndChannelLeftOutWhenAbsent) {
  const VersionSummary summary = to_version_summary(
      {"1.20.1", "release", "https://m/1.20.1.json", "2023-06-12T13:25:51+00:00"});
  EXPECT_EQ(::json::write_compact(std::vector{summary}),
            R"([{"id":"1.20.1","version_type":"release","url":"https://m/1.20.1.json",)"
            R"("release_time":"2023-06-12T13:25:51+00:00"}])");

  // The last option has no channel, and its key must vanish instead of being written as null.
  const std::vector<LoaderVersionOption> options{{"0.15.11", LoaderVersionChannel::stable},
                                                 {"0.16.0-beta.1", LoaderVersionChannel::beta},
                                                 {"0.1-alpha", LoaderVersionChannel::alpha},
                                                 {"47.2.0", std::nullopt}};
  EXPECT_EQ(
      ::json::write_compact(options),
      R"([{"version":"0.15.11","channel":"stable"},{"version":"0.16.0-beta.1","channel":"beta"},)"
      R"({"version":"0.1-alpha","channel":"alpha"},{"version":"47.2.0"}])");

  EXPECT_EQ(::json::write_compact(
                ForgeVersionSummary{"1.20.1-forge-47.2.0", "1.20.1", "47.2.0", "https://f/i.jar"}),
            R"({"id":"1.20.1-forge-47.2.0","mc_version":"1.20.1","forge_build":"47.2.0",)"
            R"("installer_url":"https://f/i.jar"})");
  // This has the layout of the Forge record apart from the build key, which is neoforge_build here
  // and forge_build there.
  EXPECT_EQ(::json::write_compact(NeoForgeVersionSummary{"1.21.1-neoforge-21.1.1", "1.21.1", "21.1.1",
                                                       "https://n/i.jar"}),
            R"({"id":"1.21.1-neoforge-21.1.1","mc_version":"1.21.1","neoforge_build":"21.1.1",)"
            R"("installer_url":"https://n/i.jar"})");
}

}  // namespace
