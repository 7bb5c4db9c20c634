// The end of an Ely.by browser sign-in against the launcher API-server fake.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fakes/launcher_api_fake.hpp"
#include "fakes/memory_credentials.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "services/auth/ely/oauth_callback.hpp"
#include "services/auth/ely/oauth_token.hpp"
#include "services/game/accounts/active_profile.hpp"
#include "services/game/accounts/store_files.hpp"

namespace {

using fakes::Reply;
using models::launcher_account::Profile;
using nlohmann::json;
namespace ely = services::auth::ely;
namespace accounts = services::game::accounts;

// Each test gets its own home folder, credential store, API server and event recorder, so
// accounts, requests and events counted in a test are that test's own.
class ElyOAuth : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pending state outlives a fixture object, so one left behind by an earlier test is taken
    // out here before it can match or shadow this test's state.
    ely::take_oauth_state();
    api.server.on_get("/api/account/v1/info",
                      {Reply::ok(R"({"id": 7, "uuid": "AB-cd-12", "username": "ElyUser"})")});
  }
  // The code is fixed at "abc", which is what the token request must later contain; the tests vary
  // the state and the server's answers instead.
  std::expected<void, std::string> finish(const std::string& state) {
    return ely::handle_oauth_callback_internal(app, "abc", state);
  }
  fakes::IsolatedHome home;
  fakes::UseMemoryCredentials credentials;
  fakes::LauncherApiFake api;
  fakes::RecordingAppHandle app;
};

TEST_F(ElyOAuth, TheStateIsCheckedAndUsedUpByTheFirstTry) {
  ely::store_oauth_state("XYZ");
  // The comparison is case-sensitive: "xyz" does not match the stored "XYZ". The failed try still
  // removes the stored state.
  EXPECT_EQ(finish("xyz").error(), "Некорректный state");
  // The right value now comes too late. The error is that no state is found, not that it is wrong,
  // which shows that one callback gets one try.
  EXPECT_EQ(finish("XYZ").error(), "OAuth2 state не найден");
  // The state is checked before the code is exchanged, so a refused callback causes no request at
  // all.
  EXPECT_TRUE(api.server.requests().empty());
  EXPECT_TRUE(app.events().empty());
}

TEST_F(ElyOAuth, ACodeBecomesTheActiveElyAccount) {
  Profile ms;
  ms.nickname = "Nick";
  ms.mc_uuid = "mc";
  ms.ms_access_token = "ms-token";
  // This leftover must not travel into the new Ely.by entry, even though other fields such as the
  // nickname are carried over.
  ms.ely_refresh_token = "stale-refresh";
  ASSERT_TRUE(accounts::save_full_profile(ms).has_value());
  api.server.on("POST", fakes::LauncherApiFake::TOKEN_PATH,
                {fakes::LauncherApiFake::token_reply("ely-access")});

  ely::store_oauth_state("s1");
  ASSERT_TRUE(finish("s1").has_value());
  // The body is compared as exact text, so an extra field or another key order would fail here
  // too.
  EXPECT_EQ(
      api.bodies(fakes::LauncherApiFake::TOKEN_PATH),
      std::vector<std::string>{
          R"({"code":"abc","grant_type":"authorization_code","redirect_uri":"http://localhost:25568/callback"})"});
  // The last request is the account lookup, which must use the token the exchange has just
  // returned.
  EXPECT_EQ(api.server.requests().back().header("Authorization"), "Bearer ely-access");

  const Profile p = accounts::get_profile().value();
  EXPECT_EQ(p.nickname, "Nick");
  // Dashes are dropped but the case is kept: "AB-cd-12" from the account answer becomes "ABcd12".
  EXPECT_EQ(p.ely_uuid, "ABcd12");
  EXPECT_EQ(p.ely_username, "ElyUser");
  EXPECT_EQ(p.ely_access_token, "ely-access");
  EXPECT_FALSE(p.ely_refresh_token.has_value());  // the answer had none
  EXPECT_FALSE(p.mc_uuid.has_value());
  EXPECT_FALSE(p.ms_access_token.has_value());
  // The saved profile had no client token, so the sign-in fills one in, 32 characters long.
  ASSERT_TRUE(p.ely_client_token.has_value());
  EXPECT_EQ(p.ely_client_token->size(), 32u);
  // The Microsoft entry stays; the Ely.by account is a new active entry.
  const auto store = accounts::load_accounts_store().value();
  ASSERT_EQ(store.accounts.size(), 2u);
  EXPECT_EQ(store.accounts[0].profile.ms_access_token, "ms-token");
  EXPECT_EQ(store.active_id, store.accounts[1].id);

  const auto events = app.events_named("ely-login-complete");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(json::parse(events[0].payload)["has_ely_access_token"], true);

  // A kept client token stays, even an empty one.
  Profile again = p;
  // An optional holding "" has a value. Just a missing client token is replaced, so this one must
  // come through the second sign-in unchanged.
  again.ely_client_token = "";
  ASSERT_TRUE(accounts::save_full_profile(again).has_value());
  ely::store_oauth_state("s2");
  ASSERT_TRUE(finish("s2").has_value());
  EXPECT_EQ(accounts::get_profile()->ely_client_token, "");
}

TEST_F(ElyOAuth, TokenServerFailuresKeepTheirBodyAndStoreNothing) {
  struct Case {
    const char* name;
    Reply reply;
    // Compared as a prefix, so whatever follows it in the message may vary.
    std::string message_start;
  };
  const Case cases[] = {
      {"refused", Reply::status_only(400, R"({"error":"invalid_grant"})"),
       R"(Ely.by OAuth2 token: 400 Bad Request — {"error":"invalid_grant"})"},
      {"no expires_in", Reply::ok(R"({"access_token": "ely-access-0", "token_type": "Bearer"})"),
       "Ошибка парсинга Ely.by OAuth2 token: missing field `expires_in`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api.server.on("POST", fakes::LauncherApiFake::TOKEN_PATH, {c.reply});
    // Every try uses up its state, failed ones included, so each pass has to store a new one.
    ely::store_oauth_state("s");
    auto done = finish("s");
    ASSERT_FALSE(done.has_value());
    EXPECT_TRUE(done.error().starts_with(c.message_start)) << done.error();
  }
  // This test saves no profile first, so the file would exist only if a failed sign-in had written
  // it.
  EXPECT_FALSE(std::filesystem::exists(home.launcher_dir() / "accounts.json"));
  EXPECT_TRUE(app.events().empty());

  api.server.on("POST", fakes::LauncherApiFake::TOKEN_PATH,
                {fakes::LauncherApiFake::token_reply("ely-access-1")});
  // The token step now succeeds and the lookup after it fails. This answer takes the place of the
  // one given in SetUp.
  api.server.on_get("/api/account/v1/info", {Reply::status_only(401, "bad token")});
  ely::store_oauth_state("s");
  EXPECT_EQ(finish("s").error(), "Ely.by account info: 401 Unauthorized — bad token");
}

}  // namespace
