#include "shell/config.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fakes/temp_dir.hpp"
#include "shell/url_scope.hpp"

namespace {

using shell::config::content_security_policy;
using shell::config::http_scope;
using shell::url_scope::http_allowed;

// The policy's connect-src sources.
std::string connect_sources() {
  const std::string policy = content_security_policy();
  const auto start = policy.find("connect-src ");
  return policy.substr(start, policy.find(';', start) - start);
}

class ConfiguredApiServer : public ::testing::Test {
 protected:
  ConfiguredApiServer() {
    unsetenv("PLATFORM_API_BASE_URL");
    unsetenv("VITE_API_BASE_URL");
  }
  ~ConfiguredApiServer() override {
    unsetenv("PLATFORM_API_BASE_URL");
    unsetenv("VITE_API_BASE_URL");
  }
  fakes::TempDir dir;
  fakes::WorkingFolder here{dir.path()};
};

TEST_F(ConfiguredApiServer, ThePolicyAndTheScopeAdmitTheConfiguredServerAndItsSocket) {
  EXPECT_FALSE(http_allowed("https://staging.quarnel.test/me", http_scope()));
  setenv("VITE_API_BASE_URL", "https://Staging.quarnel.test:8443/v2/", 1);
  const std::string sources = connect_sources();
  EXPECT_NE(sources.find(" https://staging.quarnel.test:8443"), std::string::npos) << sources;
  EXPECT_NE(sources.find(" wss://staging.quarnel.test:8443"), std::string::npos) << sources;
  EXPECT_TRUE(http_allowed("https://staging.quarnel.test:8443/v2/me", http_scope()));
  EXPECT_FALSE(http_allowed("https://staging.quarnel.test:8443/other", http_scope()));
  EXPECT_FALSE(http_allowed("https://staging.quarnel.test/v2/me", http_scope()));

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
  for (const char* value : {"https://api.quarnel.app/", "javascript:alert(1)", "api.example"}) {
    SCOPED_TRACE(value);
    setenv("PLATFORM_API_BASE_URL", value, 1);
    EXPECT_EQ(http_scope(), built_in);
    EXPECT_EQ(content_security_policy(), policy);
  }
}

}  // namespace
