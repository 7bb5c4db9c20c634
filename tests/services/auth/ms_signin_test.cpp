// The Microsoft browser sign-in over loopback: the redirect listener, the code exchange, the
// Xbox Live / XSTS / Minecraft chain against fakes, and the sign-out.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

#include "env/files.hpp"
#include "fakes/fake_server.hpp"
#include "fakes/loopback_tcp.hpp"
#include "fakes/memory_credentials.hpp"
#include "fakes/page_at_events.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "services/auth/login_helpers.hpp"
#include "services/auth/microsoft/code_exchange.hpp"
#include "services/auth/microsoft/oauth_session.hpp"
#include "services/auth/microsoft/oauth_url.hpp"
#include "services/auth/microsoft/redirect_listener.hpp"
#include "services/auth/microsoft/token_chain.hpp"
#include "services/game/accounts/account_list.hpp"
#include "services/game/accounts/active_profile.hpp"
#include "services/game/accounts/store_files.hpp"

namespace {

using fakes::Reply;
using models::launcher_account::Profile;
namespace ms = services::auth::microsoft;
namespace accounts = services::game::accounts;

// One request over a fresh connection; the whole answer.
std::string ask(std::uint16_t port, const std::string& request) {
  // The read returns once the server closes the connection, so a listener that kept it open would
  // hold the test here.
  auto socket = fakes::connect_loopback(port);
  // A function that returns a value cannot use ASSERT, so a failed send is recorded and the read
  // still follows.
  EXPECT_TRUE(socket.send_all(request));
  return socket.read_to_end();
}

// Without a '?' the search gives npos, and adding 1 wraps to 0, so the whole text is searched. A
// missing key and an empty value both come back as "".
std::string query_value(const std::string& url, const std::string& key) {
  return ms::parse_param(url.substr(url.find('?') + 1), key).value_or("");
}

// An "ms-login-failed" event as "{reason} {message}".
std::string failure_told(const fakes::RecordedEvent& event) {
  // Missing fields read as "", so an incomplete payload shows up as a wrong text in the comparison
  // and not as an exception.
  const auto payload = nlohmann::json::parse(event.payload);
  return payload.value("reason", "") + " " + payload.value("message", "");
}

// One fake server plays all the services, told apart by path. Its request list is therefore in the
// order of the chain: token exchange, Xbox Live, XSTS, Minecraft login, profile.
class MsSignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sign-in reads its service addresses from these variables, so they must be set before a
    // test starts one.
    for (const char* name :
         {"QUARNEL_MS_LOGIN_URL", "QUARNEL_XBL_URL", "QUARNEL_XSTS_URL", "QUARNEL_MC_SERVICES_URL"})
      setenv(name, services.base_url().c_str(), 1);
    // A secret set on the machine running the tests would be sent with the code and break the
    // check that none is sent.
    unsetenv("MS_CLIENT_SECRET");
    // The pending sign-in is shared by the whole process, so one left over from an earlier test is
    // dropped.
    ms::clear_session();
    answer_chain();
  }
  // The Xbox Live, XSTS and Minecraft steps for the player Steve.
  void answer_chain() {
    // Two different uhs values are listed, and the Minecraft login is expected to carry U1, the
    // first.
    services.on(
        "POST", "/user/authenticate",
        {Reply::ok(R"({"Token":"xbl-t","DisplayClaims":{"xui":[{"uhs":"U1"},{"uhs":"U2"}]}})")});
    services.on("POST", "/xsts/authorize",
                {Reply::ok(R"({"Token":"xsts-t","DisplayClaims":{"xui":[{"uhs":"U1"}]}})")});
    services.on("POST", "/authentication/login_with_xbox",
                {Reply::ok(R"({"access_token":"mc-token","expires_in":86400})")});
    services.on_get("/minecraft/profile", {Reply::ok(R"({"id":"0123abcd","name":"Steve"})")});
  }
  // A sign-in as the browser comes back from Microsoft with a code: the page it is shown.
  std::string sign_in(const std::string& language) {
    // The state is made anew for each start, so it has to be read back out of the address before
    // the callback can be sent.
    const std::string url = ms::start_ms_oauth(app, language, options).value();
    return ask(options.port,
               "GET /?code=C0de-1&state=" + query_value(url, "state") + " HTTP/1.1\r\n\r\n");
  }
  // What the store keeps: both files and every credential item.
  std::string stored() const {
    // Joined into one text, so that a single comparison before and after a sign-in notices a
    // change in either file or in the credentials.
    std::string out;
    for (const char* file : {"accounts.json", "profile.json"})
      out += fakes::read_file(home.launcher_dir() / file) + "\n";
    return out + credentials.store->all_text();
  }
  // The listener goes first: it uses the app and the fake server, which are destroyed after this,
  // and the addresses unset below.
  void TearDown() override {
    ms::end_ms_listener();
    for (const char* name :
         {"QUARNEL_MS_LOGIN_URL", "QUARNEL_XBL_URL", "QUARNEL_XSTS_URL", "QUARNEL_MC_SERVICES_URL"})
      unsetenv(name);
  }
  // Setting an answer again replaces the former one, which lets a test change a single step of the
  // chain.
  void answer_tokens(const std::string& body) {
    services.on("POST", "/oauth20_token.srf", {Reply::ok(body)});
  }
  std::string token_field(const std::string& key) const {
    for (const auto& r : services.requests())
      if (r.path == "/oauth20_token.srf") return ms::parse_param(r.body, key).value_or("<none>");
    return "<no request>";
  }

  fakes::IsolatedHome home;
  fakes::UseMemoryCredentials credentials;
  fakes::FakeServer services;
  fakes::RecordingAppHandle app;
  // A free port is picked per test, so tests do not depend on the sign-in's usual port. Tests that
  // need a deadline or a taken port change this object before starting.
  ms::ListenerOptions options{.port = fakes::unused_loopback_port()};
};

TEST_F(MsSignIn, ARedirectAfterStrayRequestsSignsInEndToEnd) {
  answer_tokens(R"({"access_token":"ms-a","refresh_token":"ms-r","id_token":"ms-i"})");
  Profile before;
  before.nickname = "Nick";
  before.ely_username = "ElyUser";
  ASSERT_TRUE(accounts::save_full_profile(before).has_value());

  // The language code is trimmed and its case ignored: " EN " has to give the English pages
  // checked below.
  const std::string url = ms::start_ms_oauth(app, " EN ", options).value();
  ASSERT_TRUE(url.starts_with(services.base_url() + "/oauth20_authorize.srf?client_id="));
  // The redirect address names port 1420 although the listener is on options.port here, so the
  // test plays the browser and calls that port itself.
  EXPECT_NE(url.find("&redirect_uri=http%3A%2F%2Flocalhost%3A1420&response_type=code&scope="
                     "XboxLive.signin%20offline_access%20openid%20profile%20email&state="),
            std::string::npos);
  const std::string state = query_value(url, "state");
  const std::string challenge = query_value(url, "code_challenge");
  EXPECT_EQ(state.size(), 32u);
  // A SHA-256 digest has 32 bytes, which makes 43 characters in base64url without padding.
  EXPECT_EQ(challenge.size(), 43u);

  // A preconnect that never speaks, a favicon request and callbacks any local page could send
  // with a wrong or no state get the error page and must not end the sign-in.
  const auto idle = fakes::connect_loopback(options.port);
  // This connection stays open and silent for the rest of the test. A listener that waited for it
  // to speak would never answer the requests that follow.
  ASSERT_TRUE(idle.valid());
  for (const std::string& target :
       std::vector<std::string>{"/favicon.ico", "/?code=C&state=wrong", "/?code=C",
                                "/?error=access_denied&state=wrong", "/?state=" + state}) {
    SCOPED_TRACE(target);
    const std::string stray = ask(options.port, "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    // These answers say 400 yet change nothing: the real callback after the loop must still find
    // its state pending.
    EXPECT_TRUE(stray.starts_with("HTTP/1.1 400 Bad Request\r\n"));
    EXPECT_NE(stray.find("<html lang=\"en\">"), std::string::npos);
  }

  // The code is sent percent-encoded, "C%2B1", and must arrive at the token exchange as "C+1", as
  // checked further down.
  const std::string page =
      ask(options.port, "GET /?code=C%2B1&state=" + state + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
  ASSERT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n"));
  const auto split = page.find("\r\n\r\n");
  const std::string html = page.substr(split + 4);
  // The length is in bytes, as is the size of the string, so text outside ASCII must be counted by
  // its encoded size.
  EXPECT_NE(page.find("Content-Length: " + std::to_string(html.size()) + "\r\n"),
            std::string::npos);
  EXPECT_NE(html.find("Your account has been linked to Quarnel."), std::string::npos);

  // The end is told after the page has been sent, so having the page does not mean that the event
  // is already there.
  app.wait_for_events("ms-login-complete", 1);
  const nlohmann::json payload =
      nlohmann::json::parse(app.events_named("ms-login-complete").front().payload);
  EXPECT_EQ(payload["mc_username"], "Steve");
  EXPECT_EQ(payload["mc_uuid"], "0123abcd");
  EXPECT_EQ(payload["has_mc_access_token"], true);
  // The nickname passes from the formerly active account to the new one, while its Ely.by name
  // does not.
  EXPECT_EQ(payload["nickname"], "Nick");
  EXPECT_TRUE(payload["ely_username"].is_null());  // a Microsoft account carries no Ely.by name

  EXPECT_EQ(token_field("code"), "C+1");
  EXPECT_EQ(token_field("grant_type"), "authorization_code");
  // Hashing the verifier that was sent must give the challenge that was in the address; otherwise
  // the token server would refuse the code.
  EXPECT_EQ(ms::pkce_challenge(token_field("code_verifier")), challenge);
  EXPECT_EQ(token_field("client_secret"), "<none>");
  const auto xbl = nlohmann::json::parse(services.requests()[1].body);
  // Index 1 follows the token request at 0. The access token from that first answer goes on with
  // "d=" in front.
  EXPECT_EQ(xbl["Properties"]["RpsTicket"], "d=ms-a");
  const auto login = nlohmann::json::parse(services.requests()[3].body);
  // Index 3 follows the XSTS request at 2. The text joins the user hash U1 and the XSTS token, not
  // the earlier Xbox Live one.
  EXPECT_EQ(login["identityToken"], "XBL3.0 x=U1;xsts-t");

  const Profile stored = accounts::get_profile().value();
  EXPECT_EQ(stored.ms_refresh_token, "ms-r");
  EXPECT_EQ(stored.mc_access_token, "mc-token");
  // The tokens read back through the profile are kept in the credential store; the plain profile
  // file must not hold the refresh token.
  EXPECT_NE(credentials.store->all_text().find("mc-token"), std::string::npos);
  EXPECT_EQ(fakes::read_file(home.launcher_dir() / "profile.json").find("ms-r"), std::string::npos);
}

// Whoever waits for the end of the sign-in may end the process at once (the command tool does):
// the browser has its whole page by then, whether the sign-in succeeded or failed.
TEST_F(MsSignIn, TheBrowserHasItsPageBeforeTheEndIsTold) {
  answer_tokens(R"({"access_token":"ms-a","refresh_token":"ms-r"})");
  // Notes, as each of the two events is told, which status line the watched socket has received by
  // then.
  fakes::PageAtEvents pages(app, "ms-login-complete", "ms-login-failed");
  // Success has to come first: the refusal set in the second pass stays in place and would fail
  // any sign-in after it.
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "failed" : "completed");
    if (refused) services.on("POST", "/user/authenticate", {Reply::status_only(401)});
    const std::string url = ms::start_ms_oauth(app, "en", options).value();
    // Connected by hand rather than through ask(), because the socket must be watched before the
    // request that triggers the answer is sent.
    auto socket = fakes::connect_loopback(options.port);
    pages.watch(socket.fd());
    ASSERT_TRUE(socket.send_all("GET /?code=C0de-1&state=" + query_value(url, "state") +
                                " HTTP/1.1\r\n\r\n"));
    app.wait_for_events(refused ? "ms-login-failed" : "ms-login-complete", 1);
    EXPECT_TRUE(socket.read_to_end().starts_with(refused ? "HTTP/1.1 400" : "HTTP/1.1 200"));
  }
  // An event told before its page was sent would leave its entry here without the status line.
  EXPECT_EQ(pages.seen(), (std::vector<std::string>{"ms-login-complete HTTP/1.1 200",
                                                    "ms-login-failed HTTP/1.1 400"}));
}

TEST_F(MsSignIn, CallbacksWithoutAMatchingStateGiveTheErrorPage) {
  struct Case {
    std::string query;
    // Whether this callback uses up the pending sign-in; it decides which of the two groups of
    // checks is run.
    bool ends;
    std::string shown;    // on the German page
    std::string failure;  // the event's reason and message, when the sign-in ends
  };
  const std::string error = "<h1>Anmeldung konnte nicht abgeschlossen werden</h1>";
  // An error or a code with the pending state ends the sign-in; anything else leaves it pending.
  // A "no" at Microsoft is said as such, at once, in the browser and to the page.
  for (const Case& c : std::vector<Case>{
           {"code=C", false, error, ""},
           {"", false, error, ""},
           {"error=x", false, error, ""},
           {"code=C&state=T", false, error, ""},
           {"error=x&state=T", false, error, ""},
           {"error=access_denied&state=S", true, "<h1>Microsoft-Anmeldung abgelehnt</h1>",
            "declined " + std::string(ms::SIGN_IN_DECLINED)},
           {"error=server_error&error_description=a%20%3Cb%3E&state=S", true,
            "<p>Microsoft: server_error — a &lt;b&gt;</p>",
            "failed Microsoft: server_error — a <b>"}}) {
    SCOPED_TRACE(c.query);
    // Stored afresh in each pass, because the cases that end the sign-in clear it. "S" is the
    // state that a callback must bring.
    ms::store_session({"S", "V", ms::RedirectLanguage::German});
    // The recorder keeps the events of all passes, so the checks compare with the count from
    // before this one.
    const std::size_t failures = app.events_named("ms-login-failed").size();
    // The call returns only when the sign-in ends, so it needs a thread of its own, joined at the
    // end of each pass.
    auto server = std::thread([&] { EXPECT_TRUE(ms::run_server(app, options).has_value()); });
    std::string page;
    // The thread may not be listening yet. Up to 200 tries with pauses of 10 ms give it about two
    // seconds.
    for (int tries = 0; tries < 200 && page.empty(); ++tries) {
      // A trial connection comes first, because ask() would record a test failure if nobody were
      // listening.
      if (fakes::connect_loopback(options.port).valid())
        page = ask(options.port, "GET /cb?" + c.query + " HTTP/1.1\r\n\r\n");
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(page.starts_with("HTTP/1.1 400 Bad Request")) << page;
    EXPECT_NE(page.find(c.shown), std::string::npos) << page;
    if (c.ends) {
      // With no sign-in pending the language reads as Russian. The stored one was German, so
      // Russian here means cleared and German below means still pending.
      EXPECT_EQ(ms::session_language(), ms::RedirectLanguage::Russian);
      ASSERT_EQ(app.events_named("ms-login-failed").size(), failures + 1);
      EXPECT_EQ(failure_told(app.events_named("ms-login-failed").back()), c.failure);
    } else {
      // Still pending, so the listener waits on; a callback with the state ends it.
      EXPECT_EQ(ms::session_language(), ms::RedirectLanguage::German);
      EXPECT_EQ(app.events_named("ms-login-failed").size(), failures);
      // Without this the join below would wait for the listener's own deadline.
      ask(options.port, "GET /?error=x&state=S HTTP/1.1\r\n\r\n");
    }
    server.join();
  }
  // No case pairs a code with the matching state, so the token server must not have been asked in
  // any pass.
  EXPECT_TRUE(services.requests().empty());
}

TEST_F(MsSignIn, ASecondStartEndsTheFirstListenerAndListensOnTheSamePort) {
  answer_tokens(R"({"access_token":"ms-a","refresh_token":"ms-r"})");
  const std::string first = query_value(ms::start_ms_oauth(app, "de", options).value(), "state");
  // A silent connection held by the first listener, used below to see that stopping it also closes
  // what it had accepted.
  const auto waiting = fakes::connect_loopback(options.port);
  ASSERT_TRUE(waiting.valid());
  // An answer here proves that the first listener is serving before the second start has to
  // replace it.
  ASSERT_TRUE(ask(options.port, "GET /favicon.ico HTTP/1.1\r\n\r\n").starts_with("HTTP/1.1 400"));

  // The options are the same, port included, so this start succeeds only if the first listener has
  // given the port up.
  const auto second = ms::start_ms_oauth(app, "en", options);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_TRUE(waiting.reads_end());  // the first listener let its connections go
  // The first state is no longer the pending one, so its callback is a stray to the second
  // listener, which answers in its own language, English.
  const std::string first_callback =
      ask(options.port, "GET /?code=C0de-1&state=" + first + " HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(first_callback.starts_with("HTTP/1.1 400 Bad Request\r\n")) << first_callback;
  EXPECT_NE(first_callback.find("<html lang=\"en\">"), std::string::npos);
  const std::string page =
      ask(options.port,
          "GET /?code=C0de-1&state=" + query_value(*second, "state") + " HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n")) << page;
  app.wait_for_events("ms-login-complete", 1);
  EXPECT_EQ(token_field("code"), "C0de-1");
}

TEST_F(MsSignIn, ABusyPortFailsTheStartAndClearsThePendingSignIn) {
  // Holds the port for the whole test, so the listener cannot bind to it.
  fakes::LoopbackListener busy;
  options.port = busy.port();
  EXPECT_FALSE(ms::start_ms_oauth(app, "de", options).has_value());
  // Russian is what is reported with nothing pending. A leftover from this start would read as
  // German, from "de".
  EXPECT_EQ(ms::session_language(), ms::RedirectLanguage::Russian);
}

TEST_F(MsSignIn, NoRedirectInTimeEndsTheSignInWithAFailureThePageHears) {
  // Short enough for the test to wait out. No request is sent, so the deadline alone ends the
  // sign-in.
  options.deadline = std::chrono::milliseconds(100);
  ASSERT_TRUE(ms::start_ms_oauth(app, "ru", options).has_value());
  app.wait_for_events("ms-login-failed", 1);
  // Running out of time has its own reason, apart from "declined" and "failed", so the page can
  // tell them apart.
  EXPECT_EQ(failure_told(app.events_named("ms-login-failed")[0]),
            "timed_out " + std::string(ms::SIGN_IN_TIMED_OUT));
}

TEST_F(MsSignIn, QueryValuesAndLanguages) {
  // "%2B" becomes "+", a plain "+" stays as it is instead of turning into a blank, and the
  // malformed "%zz" is kept literally.
  EXPECT_EQ(ms::parse_param("a=%2B+%zz", "a"), "++%zz");
  // "%FF" does not decode to valid UTF-8, so that pair is passed over and the next one with the
  // same key is used.
  EXPECT_EQ(ms::parse_param("state=%FF&state=T", "state"), "T");
  // Of two usable values the first wins, so a second state appended to an address cannot replace
  // it.
  EXPECT_EQ(ms::parse_param("code=C&state=S&state=T", "state"), "S");
  EXPECT_EQ(ms::parse_param("code=", "code"), "");
  // A key without "=" counts as absent, unlike "code=", which is present and empty.
  EXPECT_EQ(ms::parse_param("code&x=1", "code"), std::nullopt);
  EXPECT_EQ(ms::language_from_code("EN"), ms::RedirectLanguage::English);
  // The whole code has to match. A regional form is not shortened to its language and falls back
  // to Russian, as an empty code does.
  EXPECT_EQ(ms::language_from_code("en-GB"), ms::RedirectLanguage::Russian);
  EXPECT_EQ(ms::language_from_code(""), ms::RedirectLanguage::Russian);
  EXPECT_EQ(ms::language_from_code(" es"), ms::RedirectLanguage::Spanish);
}

// Whatever step fails, the sign-in stores nothing (the active offline account is left as it
// was), and the browser's page, the page's event and the log line say why as the browser comes
// back, a refused answer's JSON readable in the line.
TEST_F(MsSignIn, AFailedSignInStoresNothingAndSaysWhyAtOnce) {
  Profile bob;
  bob.nickname = "Bob";
  ASSERT_TRUE(accounts::save_full_profile(bob).has_value());
  answer_tokens(R"({"access_token":"ms-a","refresh_token":"ms-r"})");
  // The JSON is expected as it stands in the event and the log, but with its quotes escaped in the
  // browser's page.
  const std::string refused = R"({"error":"invalid_grant","error_description":"AADSTS70000"})";
  struct Case {
    std::string name;
    std::string path;  // the step that fails
    Reply reply;
    std::string reason;
    std::string message;  // of the event and the log line
    std::string shown;    // on the English page
  };
  // The cases fail at the last, the first and the second step of the chain. The 404 for the
  // profile is the one with a reason of its own, "no_minecraft"; the others are "failed".
  const Case cases[] = {
      {"an account without the game", "/minecraft/profile",
       Reply::status_only(404, R"({"path":"/minecraft/profile","errorType":"NOT_FOUND"})"),
       "no_minecraft", std::string(ms::NO_MINECRAFT),
       "<p>This Microsoft account has no Minecraft: Java Edition"},
      {"a refused code", "/oauth20_token.srf", Reply::status_only(400, refused), "failed",
       "MS OAuth2 token error 400 Bad Request: " + refused,
       "<p>MS OAuth2 token error 400 Bad Request: {&quot;error&quot;:&quot;invalid_grant&quot;"},
      {"Xbox Live refusing the token", "/user/authenticate", Reply::status_only(401), "failed",
       "XBL authenticate error 401 Unauthorized: ",
       "<p>XBL authenticate error 401 Unauthorized: </p>"},
  };
  // Taken after Bob is saved and before any sign-in, so each pass is measured against the same
  // untouched store.
  const std::string before = stored();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts back the good answers, since the failing one from the pass before is still set. The
    // failing answer for this pass must come after them.
    answer_chain();
    answer_tokens(R"({"access_token":"ms-a","refresh_token":"ms-r"})");
    // The profile lookup is the one step of the chain made with GET, so the method has to follow
    // the path.
    services.on(c.path == "/minecraft/profile" ? "GET" : "POST", c.path, {c.reply});
    ::testing::internal::CaptureStderr();
    const std::string page = sign_in("en");
    // Neither the log nor the event is waited for: both have to be out by the time the browser's
    // connection ends.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(page.starts_with("HTTP/1.1 400 Bad Request\r\n")) << page;
    EXPECT_NE(page.find("Could not complete sign-in"), std::string::npos);
    EXPECT_NE(page.find(c.shown), std::string::npos) << page;
    ASSERT_FALSE(app.events_named("ms-login-failed").empty());
    EXPECT_EQ(failure_told(app.events_named("ms-login-failed").back()), c.reason + " " + c.message);
    EXPECT_NE(log.find("[MsAuth] Callback processing error: " + c.message), std::string::npos)
        << log;
    // The steps before the failing one did hand out tokens, so this shows that nothing is saved
    // until the whole chain has succeeded.
    EXPECT_EQ(stored(), before);
  }
  EXPECT_TRUE(app.events_named("ms-login-complete").empty());
  EXPECT_EQ(accounts::get_profile().value(), bob);
}

// The Ely.by account that was active keeps its identity and tokens; the Microsoft player becomes
// an account of its own that holds none of them.
TEST_F(MsSignIn, AMicrosoftSignInWhileAnElyAccountIsActiveMakesAMicrosoftAccountOfItsOwn) {
  // Every Ely.by field is filled, so that each of them could be lost from this account or leak
  // into the new one.
  Profile eve;
  eve.nickname = "eve";
  eve.ely_username = "Eve";
  eve.ely_uuid = "eveuuid";
  eve.ely_access_token = "eve-access";
  eve.ely_client_token = "eve-client";
  eve.ely_refresh_token = "eve-refresh";
  ASSERT_TRUE(accounts::save_full_profile(eve).has_value());
  answer_tokens(R"({"access_token":"ms-a","refresh_token":"ms-r","id_token":"ms-i"})");
  ASSERT_TRUE(sign_in("ru").starts_with("HTTP/1.1 200 OK\r\n"));
  app.wait_for_events("ms-login-complete", 1);

  const auto store = accounts::load_accounts_store().value();
  ASSERT_EQ(store.accounts.size(), 2u);
  // The whole profile is compared, so a change to any field of the old account fails here, not
  // just a lost token.
  EXPECT_EQ(store.accounts[0].profile, eve);
  const Profile& steve = store.accounts[1].profile;
  EXPECT_EQ(store.active_id, store.accounts[1].id);
  EXPECT_EQ(accounts::launcher_account_kind(steve), "microsoft");
  EXPECT_EQ(steve.mc_username, "Steve");
  EXPECT_EQ(steve.ms_refresh_token, "ms-r");
  // The value is printed only when the check fails, which is exactly when the field has one, so
  // reading it is valid.
  for (const auto& field : {steve.ely_username, steve.ely_uuid, steve.ely_access_token,
                            steve.ely_client_token, steve.ely_refresh_token})
    EXPECT_FALSE(field.has_value()) << *field;
}

TEST_F(MsSignIn, TheSecretOfADotEnvFileIsSentWithTheCode) {
  answer_tokens(R"({"access_token":"ms-a"})");
  // The quotes keep the blanks at both ends, so the secret is " from file " and not its trimmed
  // form.
  fakes::write_file(home.path() / "project/.env", "MS_CLIENT_SECRET=' from file '\n");
  env::load_dotenv_walking_up(home.path() / "project");
  // The exchange is called directly, so neither a listener nor a pending sign-in is needed.
  const auto exchanged = ms::exchange_code("c", "v");
  // Done before the assertions, because a failed ASSERT leaves the test at once and would skip it.
  env::reset_for_tests();
  ASSERT_TRUE(exchanged.has_value()) << exchanged.error();
  // Form encoding sends each blank as "+", and parse_param leaves "+" alone, so " from file "
  // reads back as "+from+file+".
  EXPECT_EQ(token_field("client_secret"), "+from+file+");
}

TEST_F(MsSignIn, TheChainErrorLineQuotesNoValueOfTheAnswer) {
  answer_tokens(R"({"access_token":"new-ms"})");
  // A text where a number is expected makes the parsing fail. Both values contain "secret", so one
  // search finds either of them.
  services.on("POST", "/authentication/login_with_xbox",
              {Reply::ok(R"({"access_token":"mc-secret","expires_in":"exp-secret"})")});
  ::testing::internal::CaptureStderr();
  const std::string page = sign_in("en");
  const std::string log = ::testing::internal::GetCapturedStderr();
  // The message names the step and the type it met, which is enough to find the fault without
  // quoting the value.
  EXPECT_NE(log.find("[MsAuth] Callback processing error: Parse error MC login_with_xbox: invalid "
                     "type: string, expected"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  EXPECT_EQ(page.find("secret"), std::string::npos) << page;
  EXPECT_EQ(app.events_named("ms-login-failed").at(0).payload.find("secret"), std::string::npos);
  // Quoted parts are left out. An escaped quote does not end one, and one that is never closed
  // runs to the end, so only a and b remain, with a single blank between them.
  EXPECT_EQ(ms::loggable_message(R"(a "x\"y" b "unclosed)"), "a b");
  // A refused answer's JSON body is the service's own error, kept readable.
  const std::string refused = R"(MS OAuth2 token error 400 Bad Request: {"error":"a \"b\" c"})";
  // The JSON body after the status is exempt from this, with its escaped quotes intact.
  EXPECT_EQ(ms::loggable_message(refused), refused);
}

TEST_F(MsSignIn, SignOutClearsOnlyTheActiveEntry) {
  Profile first;
  first.mc_uuid = "aaa";
  first.ms_access_token = "a-token";
  first.ely_uuid = "shared";
  first.ely_access_token = "ely-a";
  ASSERT_TRUE(accounts::save_full_profile(first).has_value());
  // The copy shares the Ely.by identity and token with the first entry and differs in its
  // Minecraft one. A sign-out that looked entries up by the Ely.by identity could hit the wrong
  // one.
  Profile second = first;
  second.mc_uuid = "bbb";
  second.ms_access_token = "b-token";
  // Another Minecraft identity makes a second entry instead of updating the first, and saving
  // makes it the active one.
  ASSERT_TRUE(accounts::save_full_profile(second).has_value());  // active

  ASSERT_TRUE(ms::ms_logout().has_value());
  const auto store = accounts::load_accounts_store().value();
  ASSERT_EQ(store.accounts.size(), 2u);
  EXPECT_EQ(store.accounts[0].profile.ms_access_token, "a-token");
  EXPECT_EQ(store.accounts[0].profile.mc_uuid, "aaa");
  EXPECT_FALSE(store.accounts[1].profile.ms_access_token.has_value());
  EXPECT_FALSE(store.accounts[1].profile.mc_uuid.has_value());
  // Just the Microsoft side of the entry is cleared; the Ely.by sign-in held in the same entry
  // goes on working.
  EXPECT_EQ(store.accounts[1].profile.ely_access_token, "ely-a");
  // The entry is neither removed nor replaced as the active one, although its Minecraft identity
  // is gone.
  EXPECT_EQ(store.active_id, store.accounts[1].id);
}

}  // namespace
