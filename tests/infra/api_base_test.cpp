/*
 * Checks how the platform server's base address is picked from two environment variables, a .env
 * file or a built-in default, and how it is cleaned and extended into a proxy link. The fixture
 * gives its tests an empty working folder with both variables unset, so what a case sets is all
 * that is configured. Settings then change between calls within one process, which passes only
 * while the lookup reads them afresh rather than keeping its first answer.
 */
#include "infra/api_base.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "env/files.hpp"
#include "env/overlay.hpp"
#include "fakes/temp_dir.hpp"

namespace {

using infra::api_base::DEFAULT_PLATFORM_API_BASE;

// Runs from an empty folder so no .env of the checkout takes part.
class ApiBase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    env::reset_for_tests();
    unsetenv("PLATFORM_API_BASE_URL");
    unsetenv("VITE_API_BASE_URL");
  }
  // Both are built before SetUp runs and destroyed in reverse order, so restore_ goes before dir_;
  // keep them declared this way round.
  fakes::TempDir dir_;
  fakes::WorkingFolder restore_;
};

// An empty optional leaves the variable unset, which is not the same as setting it to an empty
// string: the third case depends on that.
struct ApiBaseCase {
  const char* name;
  std::optional<std::string> platform;
  std::optional<std::string> vite;
  std::string expected;
};

TEST_F(ApiBase, ChoosesAndCleansTheConfiguredBase) {
  const std::string dflt(DEFAULT_PLATFORM_API_BASE);
  const ApiBaseCase cases[] = {
      {"neither set", std::nullopt, std::nullopt, dflt},
      {"blanks and slashes trimmed", "  https://api.example.test//  ", std::nullopt,
       "https://api.example.test"},
      {"set but empty does not fall through", "", "https://vite.example.test", dflt},
      {"only a slash", "/", std::nullopt, dflt},
      {"second choice, trimmed", std::nullopt, "\thttps://vite.example.test/ ",
       "https://vite.example.test"},
      {"first wins over second", "https://a.example.test", "https://b.example.test",
       "https://a.example.test"},
      {"invalid UTF-8 falls through", "https://\xff.test", "https://vite.example.test",
       "https://vite.example.test"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.platform)
      setenv("PLATFORM_API_BASE_URL", c.platform->c_str(), 1);
    else
      unsetenv("PLATFORM_API_BASE_URL");
    if (c.vite)
      setenv("VITE_API_BASE_URL", c.vite->c_str(), 1);
    else
      unsetenv("VITE_API_BASE_URL");
    EXPECT_EQ(infra::api_base::platform_api_base(), c.expected);
  }
}

TEST_F(ApiBase, EditedDotEnvTakesEffectAtNextCall) {
  // The working folder is the program's own here: only there may a .env move the server.
  env::set_executable_folder_for_tests(dir_.path());
  fakes::write_file(dir_ / ".env", "PLATFORM_API_BASE_URL=https://one.example.test\n");
  EXPECT_EQ(infra::api_base::platform_api_base(), "https://one.example.test");
  fakes::write_file(dir_ / ".env", "PLATFORM_API_BASE_URL=https://two.example.test/\n");
  EXPECT_EQ(infra::api_base::platform_api_base(), "https://two.example.test");
  env::set_executable_folder_for_tests(std::nullopt);
}

TEST_F(ApiBase, ProxyFetchUrlEncodesEveryReservedByte) {
  setenv("PLATFORM_API_BASE_URL", "https://api.example.test", 1);
  EXPECT_EQ(infra::api_base::platform_proxy_fetch_url("x y?z=1/a"),
            "https://api.example.test/integrations/proxy/fetch?url=x%20y%3Fz%3D1%2Fa");
  // é is two UTF-8 bytes, C3 and A9, each encoded by itself.
  EXPECT_EQ(infra::api_base::percent_encode("A-z_0.9~:&é"), "A-z_0.9~%3A%26%C3%A9");
}

TEST(ApiBaseDefault, IsHttpsHostWithoutPath) {
  std::string_view d = DEFAULT_PLATFORM_API_BASE;
  // Must be fatal: substr(8) below skips the 8 characters of the scheme and throws on a shorter
  // text.
  ASSERT_TRUE(d.starts_with("https://"));
  EXPECT_EQ(d.substr(8).find('/'), std::string_view::npos);
}

}  // namespace
