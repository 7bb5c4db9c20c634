/*
 * Runs tables of URLs through the two scope checks and a few path patterns through the glob
 * matcher beneath them. Each table row pairs a URL with the expected verdict, and the trace names
 * the row that failed. The HTTP test brings its own scope list, while the opener test reads the
 * shell's configured one, so a change to that configuration can fail it.
 */
#include "shell/url_scope.hpp"

#include <gtest/gtest.h>

#include "shell/config.hpp"

namespace {

using shell::url_scope::http_allowed;
using shell::url_scope::opener_allowed;

TEST(ShellUrlScope, HttpScopeComparesPartsNotText) {
  const std::vector<std::string> scope = {"https://api.quarnel.app/**", "http://127.0.0.1:*/**",
                                          "http://localhost:*/**"};
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://api.quarnel.app/v1/me", true},
      {"https://API.quarnel.app/v1/me?x=1", true},
      {"https://api.quarnel.app", true},
      {"http://127.0.0.1:8080/a/b", true},
      {"http://127.0.0.1/a", true},
      {"http://localhost:1420/", true},
      {"https://api.quarnel.app:8443/v1", false},
      {"http://api.quarnel.app/v1", false},
      {"https://127.0.0.1:8080/a", false},
      {"https://evil.example/api.quarnel.app/", false},
      {"https://api.quarnel.app.evil.example/", false},
      {"http://127.0.0.1:80@evil.example/x", false},
      {"http://user:pw@127.0.0.1:80/x", false},
      {"http://127.0.0.1.evil.example:80/", false},
      {"file:///etc/passwd", false},
      {"127.0.0.1:80/x", false},
      {"http://127.0.0.1:80/a b", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(http_allowed(c.url, scope), c.allowed);
  }
}

TEST(ShellUrlScope, OpenerAllowsWebMailAndTelephoneOnly) {
  const auto& scope = shell::config::opener_scope();
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://modrinth.com/mod/sodium", true},
      {"http://example.org", true},
      {"mailto:support@example.org", true},
      {"tel:+123456", true},
      {"MAILTO:a@b.c", true},
      {"mailto:", false},
      {"file:///home/u/.ssh/id_rsa", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"smb://host/share", false},
      {"/usr/bin/xterm", false},
      {"https://example.org/\n--flag", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(opener_allowed(c.url, scope), c.allowed);
  }
}

TEST(ShellUrlScope, GlobStarsStopAtSlashes) {
  using shell::url_scope::glob_match;
  EXPECT_TRUE(glob_match("/**", "/"));
  EXPECT_TRUE(glob_match("/**", "/a/b/c"));
  EXPECT_TRUE(glob_match("/a/*", "/a/b"));
  EXPECT_FALSE(glob_match("/a/*", "/a/b/c"));
  EXPECT_FALSE(glob_match("/a/**", "/b"));
}

}  // namespace
