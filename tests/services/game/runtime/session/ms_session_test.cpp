// Renewing a Microsoft account's Minecraft session before a launch, against loopback fakes of
// the Microsoft token endpoint, Xbox Live, XSTS and the Minecraft services.
#include "services/game/runtime/session/ms_session.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fakes/memory_credentials.hpp"
#include "fakes/microsoft_services_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "services/auth/microsoft/refresh_grant.hpp"
#include "services/game/accounts/account_list.hpp"
#include "services/game/accounts/active_profile.hpp"

namespace {

using fakes::MicrosoftServicesFake;
using fakes::Reply;
using models::launcher_account::Profile;
namespace session = services::game::runtime::session;
namespace accounts = services::game::accounts;

// The account and the fakes live for one test, but a test with several cases reuses them, so
// request counts and stored values carry over from case to case unless reset.
class MsSessionRenewal : public ::testing::Test {
 protected:
  // The "old-" values mark what a renewal has not touched, so a test can tell a kept field from a
  // replaced one. The ASSERT leaves this helper only; the calling test goes on after it.
  void store(std::optional<std::string> refresh, std::optional<std::string> access) {
    Profile p;
    p.nickname = "Nick";
    p.ms_refresh_token = std::move(refresh);
    p.ms_access_token = std::move(access);
    p.ms_id_token = "old-id";
    p.mc_uuid = "old-uuid";
    p.mc_username = "OldName";
    p.mc_access_token = "old-mc";
    ASSERT_TRUE(accounts::save_full_profile(p).has_value());
  }
  // Counts from the start of the test, so a loop over cases has to compare the numbers before and
  // after.
  std::size_t sent(const char* method, const char* path) const {
    return ms.server.count(method, path);
  }
  // The Microsoft token each Xbox Live request carried.
  std::vector<std::string> xbl_tickets() const {
    // The tickets are in the order the requests arrived. Each is "d=" followed by the Microsoft
    // access token, which shows whether the stored or the refreshed token was sent.
    std::vector<std::string> out;
    for (const auto& r : ms.server.requests())
      if (r.path == MicrosoftServicesFake::XBL_PATH)
        out.push_back(nlohmann::json::parse(r.body)["Properties"]["RpsTicket"]);
    return out;
  }
  // value() throws if the profile cannot be read, which ends the test instead of comparing against
  // an empty one.
  Profile stored() const { return accounts::get_profile().value(); }

  fakes::IsolatedHome home;
  fakes::UseMemoryCredentials credentials;
  MicrosoftServicesFake ms;
};

TEST_F(MsSessionRenewal, RefreshesThenRunsTheChainAndStoresTheNewIdentity) {
  store("r0", "a0");
  ms.server.on("POST", MicrosoftServicesFake::TOKEN_PATH,
               {MicrosoftServicesFake::token_reply("a1")});  // no new refresh token
  setenv("MS_CLIENT_SECRET", " sec ", 1);
  const auto result = session::ensure_ms_minecraft_session();
  // Unset before the first ASSERT, because a failing ASSERT leaves the test at once and the
  // variable would stay set for the tests that follow.
  unsetenv("MS_CLIENT_SECRET");
  ASSERT_TRUE(result.has_value()) << result.error();
  // The result has two levels: the outer one is an error if the renewal failed, the inner one is
  // empty if the account had no Microsoft tokens to renew with.
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->name, "Steve");
  EXPECT_EQ((*result)->id, MicrosoftServicesFake::PLAYER_ID);
  EXPECT_EQ((*result)->access_token, "mc-token");

  EXPECT_EQ(ms.token_field(0, "grant_type"), "refresh_token");
  EXPECT_EQ(ms.token_field(0, "refresh_token"), "r0");
  EXPECT_EQ(ms.token_field(0, "redirect_uri"), "http://localhost:1420");
  EXPECT_EQ(ms.token_field(0, "client_secret"), "+sec+");  // the spaces kept, form-encoded
  // The ticket carries the refreshed a1, not the stored a0, so the refresh comes before the chain.
  EXPECT_EQ(xbl_tickets(), std::vector<std::string>{"d=a1"});
  const Profile p = stored();
  EXPECT_EQ(p.ms_access_token, "a1");
  EXPECT_EQ(p.ms_refresh_token, "r0");  // kept: the answer brought none
  EXPECT_EQ(p.ms_id_token, "old-id");
  EXPECT_EQ(p.mc_username, "Steve");
  EXPECT_EQ(p.mc_access_token, "mc-token");
  EXPECT_EQ(p.nickname, "Nick");

  // Blank secret: no field.
  setenv("MS_CLIENT_SECRET", "  ", 1);
  // A second renewal in the same test, so its grant is request 1 and the one above request 0.
  ASSERT_TRUE(session::ensure_ms_minecraft_session().has_value());
  unsetenv("MS_CLIENT_SECRET");
  EXPECT_EQ(ms.token_field(1, "client_secret"), "<none>");
}

TEST_F(MsSessionRenewal, WhichTokenIsUsedAndWhichErrorIsReported) {
  struct Case {
    const char* name;
    // Either token may be missing: without a refresh token no grant is sent, and without an access
    // token a refused refresh has nothing to fall back on.
    std::optional<std::string> refresh, access;
    std::vector<Reply> token_replies, xbl_replies;
    std::string error;  // empty: a session
    // Requests expected from this case alone, not since the start of the test.
    std::size_t grants, xbl_requests;
  };
  // Holds the two values taken from this answer: the token and the user hash at
  // DisplayClaims.xui[0].uhs. The last case of the table leaves xui empty to show that the hash is
  // required.
  const Reply xbl_ok = Reply::ok(R"({"Token":"xbl-t","DisplayClaims":{"xui":[{"uhs":"U1"}]}})");
  // Ends after the colon because the first 401 has an empty body. In the case with two 401s this
  // tells the first message from the second, which would end in "again".
  const std::string rejected_401 = "Xbox Live user/authenticate вернул ошибку 401 Unauthorized: ";
  // Differs from the plain 400 "bad" by its invalid_grant code. That code makes the reported error
  // SIGN_IN_ENDED instead of the raw status and body.
  const Reply revoked = Reply::status_only(
      400, R"({"error":"invalid_grant","error_description":"AADSTS70000: the grant is revoked"})");
  // Two rules explain the counts. A refused refresh falls back on the stored access token, and a
  // 401 from Xbox Live, even if 401 stands only in the text of a 500, brings one more refresh and
  // one more try if there is a refresh token. For the revoked sign-in with a stored token: refresh
  // refused (grant 1), stored token gets 401 (Xbox request 1), refresh refused again (grant 2),
  // and the end of the sign-in is reported, giving 2 and 1.
  const Case cases[] = {
      {"refused refresh, stored access token",
       "stored-refresh",
       "stored-access",
       {Reply::status_only(400, "bad")},
       {xbl_ok},
       "",
       1,
       1},
      {"refused refresh, nothing to fall back on",
       "stored-refresh",
       std::nullopt,
       {Reply::status_only(400, "bad")},
       {xbl_ok},
       "MS OAuth2 refresh error 400 Bad Request: bad",
       1,
       0},
      {"only an access token, 401: no retry",
       std::nullopt,
       "stored-access",
       {},
       {Reply::status_only(401)},
       rejected_401,
       0,
       1},
      {"401 twice: the first message",
       "stored-refresh",
       "stored-access",
       {MicrosoftServicesFake::token_reply("a1")},
       {Reply::status_only(401), Reply::status_only(401, "again")},
       rejected_401,
       2,
       2},
      {"401 once, then a session",
       "stored-refresh",
       "stored-access",
       {MicrosoftServicesFake::token_reply("a1")},
       {Reply::status_only(401), xbl_ok},
       "",
       2,
       2},
      {"401 only in the body",
       "stored-refresh",
       "stored-access",
       {MicrosoftServicesFake::token_reply("a1")},
       {Reply::status_only(500, "code 401"), xbl_ok},
       "",
       2,
       2},
      {"a revoked sign-in: the stored token is refused too",
       "stored-refresh",
       "stored-access",
       {revoked},
       {Reply::status_only(401)},
       std::string(services::auth::microsoft::SIGN_IN_ENDED),
       2,
       1},
      {"a revoked sign-in, nothing to fall back on",
       "stored-refresh",
       std::nullopt,
       {revoked},
       {xbl_ok},
       std::string(services::auth::microsoft::SIGN_IN_ENDED),
       1,
       0},
      {"empty xui",
       std::nullopt,
       "stored-access",
       {},
       {Reply::ok(R"({"Token":"t","DisplayClaims":{"xui":[]}})")},
       "Xbox Live ответ не содержит DisplayClaims.xui[0].uhs",
       0,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the "old-" values back, since an earlier case may have stored a new session; the check
    // for "old-mc" after a failure depends on it.
    store(c.refresh, c.access);
    // A case without token replies expects no grant. It still sets one, so that the replies of the
    // case before are not left in place.
    ms.server.on("POST", MicrosoftServicesFake::TOKEN_PATH,
                 c.token_replies.empty() ? std::vector<Reply>{Reply::status_only(500, "unused")}
                                         : c.token_replies);
    ms.server.on("POST", MicrosoftServicesFake::XBL_PATH, c.xbl_replies);
    // The fake is shared by all the cases, so the counts are taken just before the call and
    // subtracted afterwards.
    const auto grants = sent("POST", MicrosoftServicesFake::TOKEN_PATH);
    const auto xbl = sent("POST", MicrosoftServicesFake::XBL_PATH);
    const auto result = session::ensure_ms_minecraft_session();
    if (c.error.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_TRUE(result->has_value());
      EXPECT_EQ(stored().mc_access_token, "mc-token");
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.error);
      // A failed renewal leaves the old Minecraft session in the store, so a launch can still fall
      // back on it.
      EXPECT_EQ(stored().mc_access_token, "old-mc");
    }
    EXPECT_EQ(sent("POST", MicrosoftServicesFake::TOKEN_PATH) - grants, c.grants);
    EXPECT_EQ(sent("POST", MicrosoftServicesFake::XBL_PATH) - xbl, c.xbl_requests);
  }
  EXPECT_EQ(xbl_tickets().front(),
            "d=stored-access");  // the stored token after the refused refresh
}

// A failure says whether its service was only out of reach: then the stored session may still
// be good. A refusal says no such thing.
TEST_F(MsSessionRenewal, AFailureSaysWhetherItsServiceWasOutOfReach) {
  const Reply xbl_401 = Reply::status_only(401);
  struct Case {
    const char* name;
    std::vector<Reply> token_replies, xbl_replies;
    std::string error;
    // True when the service was in trouble, so the stored session may still hold; false when the
    // token itself was refused.
    bool out_of_reach;
  };
  // In the last case the first grant gives a1, Xbox Live answers 401, and the second grant meets a
  // 502. The 502 is reported, not the earlier 401, so the failure counts as out of reach. With two
  // 401s the token was refused both times, and the failure counts as a refusal.
  const Case cases[] = {
      {"Xbox Live in trouble",
       {MicrosoftServicesFake::token_reply("a1")},
       {Reply::status_only(503)},
       "Xbox Live user/authenticate вернул ошибку 503 Service Unavailable: ",
       true},
      {"Xbox Live refuses the token",
       {MicrosoftServicesFake::token_reply("a1")},
       {xbl_401, xbl_401},
       "Xbox Live user/authenticate вернул ошибку 401 Unauthorized: ",
       false},
      {"the retry's refresh finds its service in trouble",
       {MicrosoftServicesFake::token_reply("a1"), Reply::status_only(502, "gateway")},
       {xbl_401},
       "MS OAuth2 refresh error 502 Bad Gateway: gateway",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store("stored-refresh", "stored-access");
    // Replies are used in order, so in the last case the first grant succeeds and the second gets
    // the 502.
    ms.server.on("POST", MicrosoftServicesFake::TOKEN_PATH, c.token_replies);
    ms.server.on("POST", MicrosoftServicesFake::XBL_PATH, c.xbl_replies);
    const auto result = session::ensure_ms_minecraft_session();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(result.error().out_of_reach, c.out_of_reach);
  }
}

// The chain's own tokens are secrets as soon as they arrive: Xbox Live's, quoted back by XSTS in
// its refusal, is masked in the failure and on standard error.
TEST_F(MsSessionRenewal, ATokenOfTheChainQuotedInARefusalIsMasked) {
  store("stored-refresh", "stored-access");
  ms.server.on("POST", MicrosoftServicesFake::TOKEN_PATH,
               {MicrosoftServicesFake::token_reply("a1")});
  // A token text that occurs nowhere else, so finding it in the log can mean nothing but a leak.
  ms.server.on("POST", MicrosoftServicesFake::XBL_PATH,
               {Reply::ok(R"({"Token":"XBLTOKEN-0001","DisplayClaims":{"xui":[{"uhs":"U1"}]}})")});
  ms.server.on("POST", "/xsts/authorize", {Reply::status_only(400, "bad token XBLTOKEN-0001")});
  // The capture covers just the renewal and is closed before the first ASSERT; otherwise a failing
  // check could leave the test with standard error still captured.
  testing::internal::CaptureStderr();
  const auto result = session::ensure_ms_minecraft_session();
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(result.has_value());
  // The token alone is replaced; the rest of the service's answer stays readable in the message.
  EXPECT_NE(result.error().message.find("bad token <redacted>"), std::string::npos)
      << result.error();
  EXPECT_EQ(log.find("XBLTOKEN-0001"), std::string::npos) << log;
}

TEST_F(MsSessionRenewal, NoTokensNoRequestAndALateFailureKeepsTheNewMicrosoftTokens) {
  // No tokens is not a failure: the call succeeds with an empty session and sends nothing.
  store(std::nullopt, std::nullopt);
  auto none = session::ensure_ms_minecraft_session();
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  // A damaged profile.json does not turn that outcome into an error either, and the request check
  // below covers both calls.
  fakes::write_file(home.launcher_dir() / "profile.json", "{not json");
  EXPECT_FALSE(session::ensure_ms_minecraft_session()->has_value());
  EXPECT_TRUE(ms.server.requests().empty());

  store("r0", "a0");
  // This answer brings a new refresh token, r1, as well, so r0 has to be replaced and not kept as
  // in the first test.
  ms.server.on("POST", MicrosoftServicesFake::TOKEN_PATH,
               {MicrosoftServicesFake::token_reply("a1", "r1")});
  // Fails the chain at the Minecraft profile, after the Microsoft tokens have been renewed.
  ms.server.on_get(MicrosoftServicesFake::PROFILE_PATH, {Reply::status_only(404, "none")});
  const auto failed = session::ensure_ms_minecraft_session();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "Minecraft profile вернул ошибку 404 Not Found: none");
  const Profile p = stored();
  // The new Microsoft tokens are stored although the chain failed later. A service may stop
  // accepting r0 once it has handed out r1, so losing r1 could force the user to sign in again.
  EXPECT_EQ(p.ms_access_token, "a1");
  EXPECT_EQ(p.ms_refresh_token, "r1");
  // The Minecraft fields change together once the chain has succeeded; a partial success leaves
  // both the id and the token as they were.
  EXPECT_EQ(p.mc_uuid, "old-uuid");
  EXPECT_EQ(p.mc_access_token, "old-mc");
}

TEST_F(MsSessionRenewal, TheNewTokensGoToTheAccountThatAskedWhateverIsActiveWhenTheyArrive) {
  struct Case {
    const char* name;
    bool identities;  // whether the two accounts hold a Minecraft id
    // The path of the request during which the active account changes from A to B.
    const char* switch_during;
  };
  const Case cases[] = {
      {"two accounts without a Minecraft id, switched during the refresh", false,
       MicrosoftServicesFake::TOKEN_PATH},
      {"two accounts with their ids, switched during the refresh", true,
       MicrosoftServicesFake::TOKEN_PATH},
      {"two accounts with their ids, switched during the chain", true,
       MicrosoftServicesFake::XBL_PATH},
  };
  const Reply xbl_ok = Reply::ok(R"({"Token":"xbl-t","DisplayClaims":{"xui":[{"uhs":"U1"}]}})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files and credential store are cleared together, so neither accounts nor tokens of the
    // previous case reach this one.
    std::filesystem::remove(home.launcher_dir() / "accounts.json");
    std::filesystem::remove(home.launcher_dir() / "profile.json");
    credentials.store->restore({});
    // Each value contains the account's name, so tokens stored under the wrong account show up in
    // the comparison.
    auto account = [&](const std::string& name) {
      Profile p;
      p.nickname = name;
      p.ms_access_token = "access-" + name;
      p.ms_refresh_token = "refresh-" + name;
      if (c.identities) p.mc_uuid = "uuid-" + name;
      return p;
    };
    ASSERT_TRUE(accounts::save_full_profile(account("A")).has_value());
    // Without an id, B is stored into an entry of its own made active first.
    if (!c.identities) {
      ASSERT_TRUE(accounts::add_launcher_account("B").has_value());
    }
    ASSERT_TRUE(accounts::save_full_profile(account("B")).has_value());
    const auto two = accounts::load_accounts_store().value();
    // Checked before indexing, and to be sure that saving B did not overwrite A. A comes first in
    // the list and B second.
    ASSERT_EQ(two.accounts.size(), 2u);
    const std::string a = two.accounts[0].id, b = two.accounts[1].id;
    // The renewal starts for the active account, so A is made active before the switch to B can
    // happen in the middle.
    ASSERT_TRUE(accounts::switch_launcher_account(a).has_value());

    // Wraps a reply in a handler that first makes B active. The handler is called long after this
    // lambda has returned, so it holds its own copies of the id and the reply.
    auto switching = [b](Reply reply) {
      return [b, reply](const fakes::RecordedRequest&) {
        EXPECT_TRUE(accounts::switch_launcher_account(b).has_value());
        return reply;
      };
    };
    const Reply rotated = MicrosoftServicesFake::token_reply("access-new", "refresh-rotated");
    ms.server.on("POST", MicrosoftServicesFake::TOKEN_PATH, {rotated});
    ms.server.on("POST", MicrosoftServicesFake::XBL_PATH, {xbl_ok});
    // switch_during is a pointer to characters, so one side is made a string_view to compare the
    // text and not the addresses. The handler then takes the place of the plain reply set just
    // above for that path.
    if (std::string_view(c.switch_during) == MicrosoftServicesFake::TOKEN_PATH)
      ms.server.on("POST", MicrosoftServicesFake::TOKEN_PATH, switching(rotated));
    else
      ms.server.on("POST", MicrosoftServicesFake::XBL_PATH, switching(xbl_ok));

    // The variable can share its name with the namespace because the lookup of a name before ::
    // passes over variables.
    const auto session = session::ensure_ms_minecraft_session();
    ASSERT_TRUE(session.has_value()) << session.error();
    ASSERT_TRUE(session->has_value());
    EXPECT_EQ((*session)->access_token, "mc-token");

    const auto store = accounts::load_accounts_store().value();
    // The renewal must not undo the user's switch while it writes to the other account.
    EXPECT_EQ(store.active_id, b);
    const Profile& first = store.accounts[0].profile;
    EXPECT_EQ(first.ms_access_token, "access-new");
    EXPECT_EQ(first.ms_refresh_token, "refresh-rotated");
    // A's id becomes the one the Minecraft services returned, whether it had "uuid-A" or none
    // before, so the entry cannot be found again by its old Minecraft id.
    EXPECT_EQ(first.mc_uuid, MicrosoftServicesFake::PLAYER_ID);
    EXPECT_EQ(first.mc_access_token, "mc-token");
    // The whole profile is compared, so a single field of A's renewal written into B would fail
    // here; the next line checks the same through the active profile.
    EXPECT_EQ(store.accounts[1].profile, account("B"));
    EXPECT_EQ(stored(), account("B"));
  }
}

}  // namespace
