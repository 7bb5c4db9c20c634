// Ely.by password sign-in, session check and sign-out against loopback fakes.
#include "services/auth/ely/ely_account.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>

#include "fakes/launcher_api_fake.hpp"
#include "fakes/memory_credentials.hpp"
#include "fakes/peak_memory.hpp"
#include "fakes/temp_dir.hpp"
#include "services/auth/login_client.hpp"
#include "services/game/accounts/account_list.hpp"
#include "services/game/accounts/active_profile.hpp"

namespace {

using fakes::Reply;
using models::launcher_account::Profile;
using nlohmann::json;
namespace ely = services::auth::ely;
namespace accounts = services::game::accounts;

// Exercises password sign-in, session check and sign-out of Ely.by accounts against a loopback
// server, with accounts kept in an isolated home and credentials in memory. Tests usually save a
// profile, which becomes the active account, script the server's answers, make one call, then
// compare both the requests sent and the accounts stored. Some answers are handlers that switch
// account or sign out while the call is still waiting, to show that results go to the account that
// asked and not to the one active at the end. Account entries are read by index, in the order they
// were added.
Reply auth_answer(const std::string& id, const std::string& name, const std::string& access) {
  return Reply::ok(json{{"accessToken", access},
                        {"clientToken", "server-client"},
                        {"selectedProfile", {{"id", id}, {"name", name}}}}
                       .dump());
}

class ElyAccount : public ::testing::Test {
 protected:
  Profile active() { return accounts::get_profile().value(); }
  // Saving a profile with another identity adds an entry and makes it active, which is how tests
  // build a store of two accounts. A failed ASSERT here only leaves this helper, and the test goes
  // on.
  void make_active(const Profile& p) { ASSERT_TRUE(accounts::save_full_profile(p).has_value()); }
  // Bodies in order of arrival since the test began. Scripting a path again does not reset them,
  // so later steps look at back() or at the size. Parsing loses the order of the keys.
  std::vector<json> sent(const std::string& path) {
    std::vector<json> out;
    for (const auto& body : api.bodies(path)) out.push_back(json::parse(body));
    return out;
  }
  // An empty refresh token leaves the field unset instead of storing an empty text, since the
  // session check takes a different path when there is none.
  static Profile ely_profile(std::string uuid, std::string access, std::string refresh = {}) {
    Profile p;
    p.nickname = "n";
    p.ely_uuid = std::move(uuid);
    p.ely_username = "User";
    p.ely_access_token = std::move(access);
    p.ely_client_token = "client";
    if (!refresh.empty()) p.ely_refresh_token = std::move(refresh);
    return p;
  }
  fakes::IsolatedHome home;
  fakes::UseMemoryCredentials credentials;
  fakes::LauncherApiFake api;
};

TEST_F(ElyAccount, PasswordSignInAsksForTheSecondFactorThenSendsItAfterThePassword) {
  Profile ms;
  ms.nickname = "Offline";
  ms.mc_uuid = "mc-1";
  ms.ms_access_token = "ms";
  make_active(ms);
  // Replies are served in the order listed: the first attempt meets the two-factor refusal, the
  // second succeeds.
  api.server.on("POST", "/auth/authenticate",
                {Reply::status_only(401, R"({"error": "ForbiddenOperationException",
                    "errorMessage": "Account protected with two factor auth."})"),
                 auth_answer("ely-1", "ElyName", "access-1")});

  // An empty code counts as no code: the password goes out as it is, without a trailing colon. The
  // error is a fixed marker instead of the server's text.
  EXPECT_EQ(ely::ely_login_with_password("user", "pw", "").error(), "ELYBY_2FA_REQUIRED");
  ASSERT_TRUE(ely::ely_login_with_password("user", "pw", "123456").has_value());
  const auto bodies = sent("/auth/authenticate");
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0]["password"], "pw");
  EXPECT_EQ(bodies[1]["password"], "pw:123456");
  EXPECT_EQ(bodies[1]["requestUser"], true);
  // The active account has no Ely.by client token to reuse, so one of 32 characters is generated.
  EXPECT_EQ(bodies[0]["clientToken"].get<std::string>().size(), 32u);
  // Position 1 is right after the opening brace. The raw body is searched because parsed JSON
  // sorts its keys, which would put clientToken before username.
  EXPECT_EQ(api.bodies("/auth/authenticate")[0].find("\"username\""), 1u);  // key order

  const Profile p = active();
  EXPECT_EQ(p.ely_uuid, "ely-1");
  EXPECT_EQ(p.ely_username, "ElyName");
  EXPECT_EQ(p.ely_access_token, "access-1");
  // The client token the server returns replaces the generated one.
  EXPECT_EQ(p.ely_client_token, "server-client");
  // The nickname is carried over from the account that was active before, while its Microsoft
  // identity is not.
  EXPECT_EQ(p.nickname, "Offline");
  EXPECT_FALSE(p.mc_uuid.has_value());
  // The Microsoft entry is left as it was.
  const auto store = accounts::load_accounts_store().value();
  ASSERT_EQ(store.accounts.size(), 2u);
  EXPECT_EQ(store.accounts[0].profile, ms);
}

TEST_F(ElyAccount, PasswordSignInRefusalsAndTheRefreshTokenOfAnotherAccount) {
  struct Case {
    const char* name;
    Reply reply;
    std::string message;
  };
  const Case cases[] = {
      {"Yggdrasil error without two factor",
       Reply::status_only(
           403,
           R"({"error": "ForbiddenOperationException", "errorMessage": "Invalid credentials."})"),
       "Ошибка Ely.by: ForbiddenOperationException — Invalid credentials."},
      {"other body", Reply::status_only(502, "gateway"),
       "Ely.by authenticate error 502 Bad Gateway: gateway"},
      {"no selectedProfile", Reply::ok(R"({"accessToken": "a", "clientToken": "c"})"),
       "Ошибка парсинга Ely.by authenticate: missing field `selectedProfile`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api.server.on("POST", "/auth/authenticate", {c.reply});
    auto done = ely::ely_login_with_password("u", "secret-password", std::nullopt);
    ASSERT_FALSE(done.has_value());
    // Only the start is compared, as a parse error may go on with details.
    EXPECT_TRUE(done.error().starts_with(c.message)) << done.error();
    // The password must not leak into an error text, which may be shown or logged.
    EXPECT_EQ(done.error().find("secret-password"), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(home.launcher_dir() / "profile.json"));

  // The active account's refresh token stays only when the same Ely.by account signs in.
  make_active(ely_profile("same-id", "old", "refresh-of-same"));
  // The id differs from the stored one only in case and must still count as the same account.
  api.server.on("POST", "/auth/authenticate", {auth_answer("SAME-ID", "U", "new")});
  ASSERT_TRUE(ely::ely_login_with_password("u", "p", std::nullopt).has_value());
  EXPECT_EQ(active().ely_refresh_token, "refresh-of-same");
  // The stored client token is sent again; a new one is not generated for an account that has one.
  EXPECT_EQ(sent("/auth/authenticate").back()["clientToken"], "client");
  // With another id the old refresh token must go: kept, it would later renew the new account with
  // the tokens of the previous one.
  api.server.on("POST", "/auth/authenticate", {auth_answer("other-id", "O", "other")});
  ASSERT_TRUE(ely::ely_login_with_password("u", "p", std::nullopt).has_value());
  EXPECT_FALSE(active().ely_refresh_token.has_value());
}

// A sign-in step's answer is a few KiB: one of gigabytes, sent with no length, is broken off as
// it arrives at the bound of a sign-in step instead of gathered.
TEST_F(ElyAccount, APasswordSignInAnswerPastItsBoundIsRefusedAsItArrives) {
  // With no length announced, the size cannot be refused from the headers and has to be counted
  // while the body is read.
  api.server.on("POST", "/auth/authenticate",
                {Reply::generated(2 * fakes::GiB, Reply::Length::unknown, "{")});
  const fakes::PeakMemory peak;
  auto done = ely::ely_login_with_password("u", "secret-password", std::nullopt);
  RecordProperty("peak_mib", std::to_string(peak.growth() / fakes::MiB));
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error(), "Ответ " + api.server.url("/auth/authenticate") + " больше 1 МиБ");
  EXPECT_LT(peak.growth(), fakes::FLAT_MEMORY);
  EXPECT_FALSE(std::filesystem::exists(home.launcher_dir() / "profile.json"));
}

TEST_F(ElyAccount, SessionCheckRenewsAnInvalidTokenThroughTheLauncherApi) {
  make_active(ely_profile("u1", "expired", "refresh-1"));
  // The first check finds the token expired, the second, after the renewal, finds it valid.
  api.server.on("POST", "/auth/validate", {Reply::status_only(401), Reply::status_only(204)});
  api.server.on("POST", fakes::LauncherApiFake::TOKEN_PATH,
                {fakes::LauncherApiFake::token_reply("fresh")});
  ASSERT_TRUE(ely::refresh_ely_session().has_value());
  // The check sends the access token alone, without the client token.
  EXPECT_EQ(sent("/auth/validate")[0], json({{"accessToken", "expired"}}));
  EXPECT_EQ(sent(fakes::LauncherApiFake::TOKEN_PATH)[0],
            json({{"grant_type", "refresh_token"},
                  {"redirect_uri", "http://localhost:25568/callback"},
                  {"refresh_token", "refresh-1"}}));
  EXPECT_EQ(active().ely_access_token, "fresh");
  EXPECT_EQ(active().ely_refresh_token, "refresh-1");  // the answer had none
  EXPECT_EQ(active().ely_client_token, "client");
  ASSERT_TRUE(ely::refresh_ely_session().has_value());  // now valid: nothing more sent
  EXPECT_EQ(sent(fakes::LauncherApiFake::TOKEN_PATH).size(), 1u);
}

TEST_F(ElyAccount, SessionCheckFailures) {
  // Without a refresh token an invalid token is cleared and a new sign-in is asked for.
  make_active(ely_profile("u1", "expired"));
  api.server.on("POST", "/auth/validate", {Reply::status_only(401)});
  EXPECT_EQ(ely::refresh_ely_session().error(), "Сессия истекла, войдите заново.");
  // Only the token goes. The identity stays, so the entry remains and can be signed in to again.
  EXPECT_FALSE(active().ely_access_token.has_value());
  EXPECT_EQ(active().ely_uuid, "u1");

  make_active(ely_profile("u1", "token"));
  // A 403 is not taken as an expired session: the error is reported and the token kept, unlike
  // after a 401.
  api.server.on("POST", "/auth/validate", {Reply::status_only(403, "nope")});
  EXPECT_EQ(ely::refresh_ely_session().error(), "Ely.by validate error 403 Forbidden: nope");
  EXPECT_EQ(active().ely_access_token, "token");

  // An offline account, or a damaged profile.json, passes without a request.
  const auto before = api.server.requests().size();
  // The added offline account becomes the active one, so the next check has no Ely.by token to
  // validate.
  ASSERT_TRUE(accounts::add_launcher_account("Off").has_value());
  EXPECT_TRUE(ely::refresh_ely_session().has_value());
  std::ofstream(home.launcher_dir() / "profile.json") << "{";
  EXPECT_TRUE(ely::refresh_ely_session().has_value());
  EXPECT_EQ(api.server.requests().size(), before);
}

TEST_F(ElyAccount, ARenewalGoesToTheAccountThatAskedWhateverIsActiveWhenItReturns) {
  make_active(ely_profile("u1", "expired", "refresh-1"));
  ASSERT_TRUE(accounts::add_launcher_account("Other").has_value());
  // The account just added is the active one, so this is the id of Other. The next step switches
  // back to the Ely.by account, which has to be the one asking for the renewal.
  const std::string other_id = accounts::load_accounts_store()->active_id.value();
  ASSERT_TRUE(accounts::switch_launcher_account(accounts::load_accounts_store()->accounts[0].id)
                  .has_value());

  // This single 401 serves both renewals in the test, as the last reply of a list is repeated.
  api.server.on("POST", "/auth/validate", {Reply::status_only(401)});
  // The user switches account while the renewal is on its way; the server has rotated the
  // refresh token, so the old one is of no use any more.
  api.server.on("POST", fakes::LauncherApiFake::TOKEN_PATH, [&](const fakes::RecordedRequest&) {
    EXPECT_TRUE(accounts::switch_launcher_account(other_id).has_value());
    return fakes::LauncherApiFake::token_reply("fresh-for-u1", "refresh-2");
  });
  auto renewed = ely::refresh_ely_session();
  ASSERT_TRUE(renewed.has_value()) << renewed.error();
  EXPECT_EQ(active().nickname, "Other");
  EXPECT_FALSE(active().ely_access_token.has_value());
  const auto store = accounts::load_accounts_store().value();
  EXPECT_EQ(store.active_id, other_id);
  // Both new tokens are stored under the account that asked. Losing refresh-2 would leave that
  // account with a refresh token the server no longer accepts.
  EXPECT_EQ(store.accounts[0].profile.ely_access_token, "fresh-for-u1");
  EXPECT_EQ(store.accounts[0].profile.ely_refresh_token, "refresh-2");
  EXPECT_FALSE(store.accounts[1].profile.ely_access_token.has_value());

  // Signed out of meanwhile: the renewal brings nothing back.
  ASSERT_TRUE(accounts::switch_launcher_account(store.accounts[0].id).has_value());
  make_active(ely_profile("u1", "expired-again", "refresh-2"));
  // The sign-out inside this handler has no scripted reply for its own request and still succeeds,
  // as it does not depend on the server's answer.
  api.server.on("POST", fakes::LauncherApiFake::TOKEN_PATH, [&](const fakes::RecordedRequest&) {
    EXPECT_TRUE(ely::ely_logout().has_value());
    return fakes::LauncherApiFake::token_reply("late", "late-refresh");
  });
  // The account no longer holds the session the renewal was started for, so the late tokens are
  // dropped and the call reports a failure.
  EXPECT_FALSE(ely::refresh_ely_session().has_value());
  EXPECT_FALSE(active().ely_access_token.has_value());
  EXPECT_FALSE(active().ely_refresh_token.has_value());
}

TEST_F(ElyAccount, SignOutClearsTheAccountThatAskedWhateverIsActiveWhenTheServerAnswers) {
  make_active(ely_profile("u1", "access-1"));
  make_active(ely_profile("u2", "access-2"));
  const auto two = accounts::load_accounts_store().value();
  ASSERT_EQ(two.accounts.size(), 2u);
  // Ids are taken before the sign-out, as the handler needs the second one to switch to.
  const std::string first = two.accounts[0].id, second = two.accounts[1].id;
  ASSERT_TRUE(accounts::switch_launcher_account(first).has_value());

  // The user switches to the other account while the token is being invalidated.
  api.server.on("POST", "/auth/invalidate", [&](const fakes::RecordedRequest&) {
    EXPECT_TRUE(accounts::switch_launcher_account(second).has_value());
    return Reply::status_only(204);
  });
  ASSERT_TRUE(ely::ely_logout().has_value());
  // The token sent is that of the first account, read before the handler made the second active.
  EXPECT_EQ(sent("/auth/invalidate"),
            std::vector<json>{json({{"accessToken", "access-1"}, {"clientToken", "client"}})});
  const auto store = accounts::load_accounts_store().value();
  EXPECT_EQ(store.active_id, second);
  // Signing out leaves the entry in the list with its nickname and clears the Ely.by fields.
  Profile signed_out;
  signed_out.nickname = "n";
  EXPECT_EQ(store.accounts[0].profile, signed_out);
  EXPECT_EQ(store.accounts[1].profile, ely_profile("u2", "access-2"));
  EXPECT_EQ(active(), ely_profile("u2", "access-2"));
}

// An account an older version made a Microsoft and an Ely.by one at once shares its Ely.by
// session with the Ely.by account: its sign-out ends its own share only, and the Ely.by
// account's own sign-out ends the session.
TEST_F(ElyAccount, SignOutEndsOnlyTheSessionOfTheAccountAskedFor) {
  const Profile eve = ely_profile("u1", "shared");
  make_active(eve);
  Profile mixed = eve;
  mixed.mc_uuid = "mc";
  mixed.mc_username = "Steve";
  mixed.ms_access_token = "ms";
  // The Ely.by id and token equal those of the first entry, but the Microsoft identity makes this
  // a second entry, now the active one.
  make_active(mixed);
  api.server.on("POST", "/auth/invalidate", {Reply::status_only(204)});

  ASSERT_TRUE(ely::ely_logout().has_value());
  // Another entry still uses the token, so invalidating it on the server would sign that account
  // out as well.
  EXPECT_TRUE(sent("/auth/invalidate").empty());
  auto store = accounts::load_accounts_store().value();
  ASSERT_EQ(store.accounts.size(), 2u);
  EXPECT_EQ(store.accounts[0].profile, eve);
  EXPECT_FALSE(store.accounts[1].profile.ely_access_token.has_value());
  EXPECT_EQ(store.accounts[1].profile.mc_username, "Steve");

  // The first entry is now the last holder of the shared token, so this time the sign-out does
  // reach the server.
  ASSERT_TRUE(accounts::switch_launcher_account(store.accounts[0].id).has_value());
  ASSERT_TRUE(ely::ely_logout().has_value());
  EXPECT_EQ(sent("/auth/invalidate"),
            std::vector<json>{json({{"accessToken", "shared"}, {"clientToken", "client"}})});
}

TEST_F(ElyAccount, SignOutClearsTheElyIdentityEvenWithoutANetwork) {
  Profile both = ely_profile("u1", "access");
  both.mc_uuid = "mc";
  both.ms_access_token = "ms";
  make_active(both);
  // The connection is dropped without an answer. The sign-out still tries the request, ignores its
  // failure and clears the account locally.
  api.server.on("POST", "/auth/invalidate", {Reply::dropped()});
  ASSERT_TRUE(ely::ely_logout().has_value());
  EXPECT_EQ(sent("/auth/invalidate")[0],
            json({{"accessToken", "access"}, {"clientToken", "client"}}));
  // The Microsoft half of the account must survive, so the whole profile is compared and not just
  // the cleared fields.
  Profile expected;
  expected.nickname = "n";
  expected.mc_uuid = "mc";
  expected.ms_access_token = "ms";
  EXPECT_EQ(active(), expected);

  // Only an access token: nothing is sent.
  Profile half = ely_profile("u2", "access");
  half.ely_client_token.reset();
  make_active(half);
  ASSERT_TRUE(ely::ely_logout().has_value());
  // The one request is that of the sign-out above. Without a client token the server is not asked,
  // yet the local identity is cleared all the same.
  EXPECT_EQ(sent("/auth/invalidate").size(), 1u);
  EXPECT_FALSE(active().ely_uuid.has_value());

  // An unreadable account list is reported as an error, whereas the session check lets a damaged
  // profile.json pass.
  std::ofstream(home.launcher_dir() / "accounts.json") << "{";
  auto broken = ely::ely_logout();
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(broken.error().starts_with("Ошибка разбора accounts.json: ")) << broken.error();
}

TEST(LoginHelpers, RandomTextsAreLettersAndDigits) {
  const std::string a = services::auth::gen_random_str(32);
  ASSERT_EQ(a.size(), 32u);
  // The cast matters: isalnum is undefined for a negative char.
  EXPECT_TRUE(
      std::ranges::all_of(a, [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));
  // Two equal texts of this length by chance are out of the question in practice, so a match would
  // mean a generator that restarts from the same point.
  EXPECT_NE(a, services::auth::gen_random_str(32));
}

}  // namespace
