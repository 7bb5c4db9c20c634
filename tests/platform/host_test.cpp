/*
 * Compares the macOS and Linux host tables with the names expected of them, then checks which
 * table host() hands out. Both tables can be read on one machine, so the macOS names are tested on
 * Linux too.
 */
#include "platform/host.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of expectations. The table is held by reference, while the candidates are listed in the
// order in which they must appear.
struct HostCase {
  const char* name;
  const platform::Host& host;
  const char* os_name;
  const char* arch;
  const char* natives_classifier;
  std::vector<std::string> candidates;
  const char* java_runtime_platform;
};

TEST(PlatformHost, BothTablesCarryTheirSystemsNames) {
  const HostCase cases[] = {
      {"macos",
       platform::macos_arm64_host(),
       "osx",
       "aarch64",
       "natives-macos-arm64",
       {"natives-macos-arm64", "natives-macos"},
       "mac-os-arm64"},
      {"linux",
       platform::linux_x86_64_host(),
       "linux",
       "x86_64",
       "natives-linux",
       {"natives-linux"},
       "linux"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.host.os_name, c.os_name);
    EXPECT_EQ(c.host.arch, c.arch);
    EXPECT_EQ(c.host.natives_classifier, c.natives_classifier);
    // Copied into a vector so that length, names and order are compared in one step.
    EXPECT_EQ(std::vector<std::string>(c.host.native_classifier_candidates.begin(),
                                       c.host.native_classifier_candidates.end()),
              c.candidates);
    EXPECT_EQ(c.host.natives_arch, "64");
    EXPECT_EQ(c.host.java_runtime_platform, c.java_runtime_platform);
    EXPECT_EQ(c.host.executable_suffix, "");
  }
}

// Addresses are compared, so host() must return the Linux table itself and not an equal copy.
TEST(PlatformHost, ThisBuildRunsAsTheLinuxHost) {
  // The machines this is built and tested on are Linux on x86_64.
  EXPECT_EQ(&platform::host(), &platform::linux_x86_64_host());
}

}  // namespace
