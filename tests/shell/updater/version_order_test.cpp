#include "shell/updater/version_order.hpp"

#include <gtest/gtest.h>

namespace {

using shell::updater::is_newer;
using shell::updater::parse_version;

TEST(UpdaterVersionOrder, NewerFollowsReleasePrecedence) {
  struct Case {
    const char* offered;
    const char* running;
    bool newer;
  };
  const Case cases[] = {
      {"3.2.13", "3.2.12", true},
      {"3.10.0", "3.9.9", true},  // numbers, not text
      {"3.2.12", "3.2.12", false},
      {"3.2.11", "3.2.12", false},
      {"v3.3.0", "3.2.12", true},  // a leading "v" is allowed
      {"3.3.0-beta.1", "3.2.12", true},
      {"3.3.0-beta.1", "3.3.0", false},  // a pre-release comes before its release
      {"3.3.0", "3.3.0-rc.1", true},
      {"3.3.0-beta.11", "3.3.0-beta.2", true},  // numeric identifiers by value
      {"3.3.0-beta", "3.3.0-alpha", true},
      {"3.3.0-alpha.beta", "3.3.0-alpha.1", true},  // alphanumeric above numeric
      {"3.3.0-alpha.1", "3.3.0-alpha", true},       // the longer list after the shorter
      {"3.3.0+build.7", "3.3.0", false},            // build metadata does not count
      {"3.3", "3.2.12", false},                     // unreadable versions are never newer
      {"03.3.0", "3.2.12", false},
      {"3.3.0-", "3.2.12", false},
      {"4.0.0", "garbage", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.offered) + " over " + c.running);
    EXPECT_EQ(is_newer(c.offered, c.running), c.newer);
  }
}

TEST(UpdaterVersionOrder, ParsesTheParts) {
  auto v = parse_version("1.22.333-rc.4+sha.5");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 22u);
  EXPECT_EQ(v->patch, 333u);
  EXPECT_EQ(v->pre_release, (std::vector<std::string>{"rc", "4"}));
  for (const char* bad : {"", "1.2", "1.2.3.4", "1.2.x", "1.2.3-01", "1.2.3-a..b", "1.2.3+"})
    EXPECT_FALSE(parse_version(bad)) << bad;
}

}  // namespace
