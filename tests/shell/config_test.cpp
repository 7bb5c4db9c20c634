/*
 * Checks how environment variables change the servers that the page's content security policy and
 * the HTTP scope admit. Both are computed from the environment at the time of the call, so a test
 * sets a variable and then asks again. The environment belongs to the whole process, so the tests
 * clear the variables they use before and after.
 */
#include "shell/config.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fakes/temp_dir.hpp"
#include "shell/url_scope.hpp"

namespace {

using shell::config::content_security_policy;
using shell::config::http_scope;
using shell::url_scope::http_allowed;

// The policy's sources of one directive.
std::string sources_of(const std::string& directive) {
  const std::string policy = content_security_policy();
  // The added space makes the whole directive name match. A directive that is absent gives npos,
  // and substr then throws; one without a closing semicolon runs to the end of the policy.
  const auto start = policy.find(directive + " ");
  return policy.substr(start, policy.find(';', start) - start);
}

std::string connect_sources() { return sources_of("connect-src"); }

class ConfiguredApiServer : public ::testing::Test {
 protected:
  // Clearing first keeps values from the developer's own shell out of the test; the destructor
  // keeps this test's values out of later ones.
  ConfiguredApiServer() {
    unsetenv("PLATFORM_API_BASE_URL");
    unsetenv("VITE_API_BASE_URL");
  }
  ~ConfiguredApiServer() override {
    unsetenv("PLATFORM_API_BASE_URL");
    unsetenv("VITE_API_BASE_URL");
  }
  fakes::TempDir dir;
  // It is built from dir's path, so dir must stay declared above it. Members are destroyed in
  // reverse, so this one also goes first.
  fakes::WorkingFolder here{dir.path()};
};

TEST_F(ConfiguredApiServer, ThePolicyAndTheScopeAdmitTheConfiguredServerAndItsSocket) {
  EXPECT_FALSE(http_allowed("https://staging.quarnel.test/me", http_scope()));
  // The value mixes letter case and carries a port and a path. The policy gets the host in lower
  // case with a wss source beside the https one. The scope keeps port and path: /v2/me passes,
  // while /other or the same path without the port does not.
  setenv("VITE_API_BASE_URL", "https://Staging.quarnel.test:8443/v2/", 1);
  const std::string sources = connect_sources();
  EXPECT_NE(sources.find(" https://staging.quarnel.test:8443"), std::string::npos) << sources;
  EXPECT_NE(sources.find(" wss://staging.quarnel.test:8443"), std::string::npos) << sources;
  EXPECT_TRUE(http_allowed("https://staging.quarnel.test:8443/v2/me", http_scope()));
  EXPECT_FALSE(http_allowed("https://staging.quarnel.test:8443/other", http_scope()));
  EXPECT_FALSE(http_allowed("https://staging.quarnel.test/v2/me", http_scope()));

  // The other variable is still set, so this also shows that PLATFORM_API_BASE_URL wins: the
  // staging server drops out of the scope. A plain http server gets a ws source, not wss.
  setenv("PLATFORM_API_BASE_URL", "http://10.0.0.5:8080", 1);
  EXPECT_NE(connect_sources().find(" ws://10.0.0.5:8080"), std::string::npos);
  EXPECT_TRUE(http_allowed("http://10.0.0.5:8080/auth/login", http_scope()));
  EXPECT_FALSE(http_allowed("https://staging.quarnel.test:8443/v2/me", http_scope()));
}

TEST_F(ConfiguredApiServer, TheBuiltInServerAndOddValuesAddNothing) {
  const auto built_in = http_scope();
  const std::string policy = content_security_policy();
  EXPECT_NE(policy.find("connect-src 'self' https://api.quarnel.app wss://api.quarnel.app "),
            std::string::npos);
  // One value repeats the built-in server, one has a scheme that is not HTTP, and one has no
  // scheme. Comparing the whole scope and policy also catches a duplicate entry.
  for (const char* value : {"https://api.quarnel.app/", "javascript:alert(1)", "api.example"}) {
    SCOPED_TRACE(value);
    setenv("PLATFORM_API_BASE_URL", value, 1);
    EXPECT_EQ(http_scope(), built_in);
    EXPECT_EQ(content_security_policy(), policy);
  }
}

// Pictures named by the catalogue and the news feed come from those services' own hosts: one
// configured on plain http shows them, and no other plain-http host is admitted.
TEST(PicturePolicy, AdmitsTheConfiguredPlainHttpServicesOnly) {
  const char* variables[] = {"QUARNEL_MODRINTH_API_URL", "QUARNEL_NEWS_FEED_URL",
                             "QUARNEL_NEWS_MIRROR_URL"};
  // There is no fixture here, so the test clears the variables itself. The checks are all EXPECT,
  // so a failed one does not skip the clearing at the end.
  for (const char* v : variables) unsetenv(v);
  const std::string built_in = sources_of("img-src");
  // This prefix would match the loopback addresses set below, so finding them later proves that
  // they came from the variables.
  EXPECT_EQ(built_in.find("http://1"), std::string::npos) << built_in;
  setenv("QUARNEL_MODRINTH_API_URL", "http://127.0.0.1:4567/", 1);
  setenv("QUARNEL_NEWS_FEED_URL", "http://127.0.0.1:4568/quarnel/news/main", 1);
  // An https address adds no source of its own, unlike the two plain http ones. The feed's source
  // is cut to scheme, host and port, without its path.
  setenv("QUARNEL_NEWS_MIRROR_URL", "https://mirror.example/news", 1);
  const std::string images = sources_of("img-src");
  EXPECT_NE(images.find(" http://127.0.0.1:4567"), std::string::npos) << images;
  EXPECT_NE(images.find(" http://127.0.0.1:4568"), std::string::npos) << images;
  EXPECT_EQ(images.find("mirror.example"), std::string::npos) << images;
  EXPECT_EQ(images.find("/quarnel/news"), std::string::npos) << images;
  for (const char* v : variables) unsetenv(v);
  EXPECT_EQ(sources_of("img-src"), built_in);
}

}  // namespace
