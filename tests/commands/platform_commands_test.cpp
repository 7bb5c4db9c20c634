/*
 * Checks the commands that keep the platform's two tokens and report its API address. The tokens
 * go through an in-memory credential store, whose contents, write history and refusal switch let
 * the tests see what a command left behind and in which order. The address comes from environment
 * variables, which the tests set and unset around the calls.
 */
#include "commands/platform_commands.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fakes/command_table_fixture.hpp"
#include "fakes/memory_credentials.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/accounts/store_files.hpp"

namespace {

using nlohmann::json;

constexpr const char* ACCESS = "quarnelapp:api_access_token_v1";
constexpr const char* REFRESH = "quarnelapp:api_refresh_token_v1";

class PlatformCommands : public fakes::CommandTableFixture {
 protected:
  PlatformCommands() : CommandTableFixture(commands::register_platform_commands) {}
  // Reads through the command, not the store, and parses the dump again so that comparisons ignore
  // key order. A failed read is recorded as a test failure and gives a null document.
  json tokens() {
    auto answer = call("get_platform_tokens");
    EXPECT_TRUE(answer.has_value()) << answer.error();
    return answer ? json::parse(answer->dump()) : json();
  }
  fakes::IsolatedHome home;
  fakes::UseMemoryCredentials credentials;
};

TEST_F(PlatformCommands, TokensAreStoredAccessFirstReadBackAndRemovedWithoutTouchingOtherItems) {
  // An unrelated item put in first, to show at the end that removal takes only the two tokens.
  credentials.store->write("accounts.json", "{}");
  EXPECT_EQ(tokens(), (json{{"access_token", nullptr}, {"refresh_token", nullptr}}));

  ASSERT_TRUE(call("set_platform_tokens", {{"accessToken", "a.b.c"}, {"refreshToken", "r1"}}));
  // Each entry is the store's contents after one write. With three entries, index 1 is the state
  // between the two token writes: the access token is there, the refresh token not yet.
  const auto& history = credentials.store->history;
  ASSERT_GE(history.size(), 3u);
  EXPECT_TRUE(history[history.size() - 2].contains(ACCESS));
  EXPECT_FALSE(history[history.size() - 2].contains(REFRESH)) << "the access token goes first";
  EXPECT_EQ(tokens(), (json{{"access_token", "a.b.c"}, {"refresh_token", "r1"}}));

  // The start-up sweep of the game accounts' tokens leaves the platform's items alone.
  ASSERT_TRUE(services::game::accounts::remove_unreferenced_tokens());
  EXPECT_EQ(tokens()["refresh_token"], "r1");

  ASSERT_TRUE(call("remove_platform_tokens"));
  EXPECT_EQ(credentials.store->items(),
            (fakes::MemoryCredentialStore::Items{{"accounts.json", "{}"}}));
  EXPECT_TRUE(call("remove_platform_tokens")) << "removing what is gone succeeds";
}

TEST_F(PlatformCommands, EmptyTokensAndStoreFailuresAreRefusedWithTheStep) {
  auto empty = call("set_platform_tokens", {{"accessToken", "a"}, {"refreshToken", ""}});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "Не удалось сохранить токены Quarnel: empty token");
  // Although the access token is written first, it is not stored either: both tokens are checked
  // before the first write.
  EXPECT_TRUE(credentials.store->items().empty());

  credentials.store->refuse = true;
  auto read = call("get_platform_tokens");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "Не удалось прочитать токены Quarnel: store refused");
  auto removed = call("remove_platform_tokens");
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error(), "Не удалось удалить токены Quarnel: store refused");
}

TEST_F(PlatformCommands, ApiBaseIsTheConfiguredOneAsItIsNow) {
  fakes::WorkingFolder here(home.path());
  setenv("PLATFORM_API_BASE_URL", "http://127.0.0.1:4000/", 1);
  auto configured = call("get_platform_api_base");
  // Unset before the assertion, so a failure cannot leave the variable set for later tests in this
  // process.
  unsetenv("PLATFORM_API_BASE_URL");
  ASSERT_TRUE(configured);
  // The trailing slash of the configured address is dropped.
  EXPECT_EQ(*configured, "http://127.0.0.1:4000");
  unsetenv("VITE_API_BASE_URL");
  // With both variables unset the same process now gets the built-in address, so the value is
  // looked up on each call and not remembered.
  EXPECT_EQ(*call("get_platform_api_base"), "https://api.quarnel.app");
}

}  // namespace
