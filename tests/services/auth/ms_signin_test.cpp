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
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/base64.hpp"
#include "services/auth/login_helpers.hpp"
#include "services/auth/microsoft/code_exchange.hpp"
#include "services/auth/microsoft/oauth_session.hpp"
#include "services/auth/microsoft/oauth_url.hpp"
#include "services/auth/microsoft/redirect_listener.hpp"
#include "services/game/accounts/active_profile.hpp"
#include "services/game/accounts/store_files.hpp"

namespace {

using fakes::Reply;
using models::launcher_account::Profile;
namespace ms = services::auth::microsoft;
namespace accounts = services::game::accounts;

// One request over a fresh connection; the whole answer.
std::string ask(std::uint16_t port, const std::string& request) {
  auto socket = fakes::connect_loopback(port);
  EXPECT_TRUE(socket.send_all(request));
  return socket.read_to_end();
}

std::string query_value(const std::string& url, const std::string& key) {
  return ms::parse_param(url.substr(url.find('?') + 1), key).value_or("");
}

std::string id_token_for(const std::string& subject) {
  std::string payload = infra::base64::encode(nlohmann::json{{"sub", subject}}.dump());
  while (!payload.empty() && payload.back() == '=') payload.pop_back();
  return "h." + payload + ".s";
}

class MsSignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"QUARNEL_MS_LOGIN_URL", "QUARNEL_XBL_URL", "QUARNEL_XSTS_URL", "QUARNEL_MC_SERVICES_URL"})
      setenv(name, services.base_url().c_str(), 1);
    unsetenv("MS_CLIENT_SECRET");
    ms::clear_session();
    services.on(
        "POST", "/user/authenticate",
        {Reply::ok(R"({"Token":"xbl-t","DisplayClaims":{"xui":[{"uhs":"U1"},{"uhs":"U2"}]}})")});
    services.on("POST", "/xsts/authorize",
                {Reply::ok(R"({"Token":"xsts-t","DisplayClaims":{"xui":[{"uhs":"U1"}]}})")});
    services.on("POST", "/authentication/login_with_xbox",
                {Reply::ok(R"({"access_token":"mc-token","expires_in":86400})")});
    services.on_get("/minecraft/profile", {Reply::ok(R"({"id":"0123abcd","name":"Steve"})")});
  }
  void TearDown() override {
    ms::end_ms_listener();
    for (const char* name :
         {"QUARNEL_MS_LOGIN_URL", "QUARNEL_XBL_URL", "QUARNEL_XSTS_URL", "QUARNEL_MC_SERVICES_URL"})
      unsetenv(name);
  }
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
  ms::ListenerOptions options{.port = fakes::unused_loopback_port()};
};

TEST_F(MsSignIn, ARedirectAfterStrayRequestsSignsInEndToEnd) {
  answer_tokens(R"({"access_token":"ms-a","refresh_token":"ms-r","id_token":"ms-i"})");
  Profile before;
  before.nickname = "Nick";
  before.ely_username = "ElyUser";
  ASSERT_TRUE(accounts::save_full_profile(before).has_value());

  const std::string url = ms::start_ms_oauth(app, " EN ", options).value();
  ASSERT_TRUE(url.starts_with(services.base_url() + "/oauth20_authorize.srf?client_id="));
  EXPECT_NE(url.find("&redirect_uri=http%3A%2F%2Flocalhost%3A1420&response_type=code&scope="
                     "XboxLive.signin%20offline_access%20openid%20profile%20email&state="),
            std::string::npos);
  const std::string state = query_value(url, "state");
  const std::string challenge = query_value(url, "code_challenge");
  EXPECT_EQ(state.size(), 32u);
  EXPECT_EQ(challenge.size(), 43u);

  // A preconnect that never speaks, a favicon request and callbacks any local page could send
  // with a wrong or no state get the error page and must not end the sign-in.
  const auto idle = fakes::connect_loopback(options.port);
  ASSERT_TRUE(idle.valid());
  for (const std::string& target :
       std::vector<std::string>{"/favicon.ico", "/?code=C&state=wrong", "/?code=C",
                                "/?error=access_denied&state=wrong", "/?state=" + state}) {
    SCOPED_TRACE(target);
    const std::string stray = ask(options.port, "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(stray.starts_with("HTTP/1.1 400 Bad Request\r\n"));
    EXPECT_NE(stray.find("<html lang=\"en\">"), std::string::npos);
  }

  const std::string page =
      ask(options.port, "GET /?code=C%2B1&state=" + state + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
  ASSERT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n"));
  const auto split = page.find("\r\n\r\n");
  const std::string html = page.substr(split + 4);
  EXPECT_NE(page.find("Content-Length: " + std::to_string(html.size()) + "\r\n"),
            std::string::npos);
  EXPECT_NE(html.find("Your account has been linked to Quarnel."), std::string::npos);

  app.wait_for_events("ms-login-complete", 1);
  const nlohmann::json payload =
      nlohmann::json::parse(app.events_named("ms-login-complete").front().payload);
  EXPECT_EQ(payload["mc_username"], "Steve");
  EXPECT_EQ(payload["mc_uuid"], "0123abcd");
  EXPECT_EQ(payload["has_mc_access_token"], true);
  EXPECT_EQ(payload["nickname"], "Nick");
  EXPECT_EQ(payload["ely_username"], "ElyUser");

  EXPECT_EQ(token_field("code"), "C+1");
  EXPECT_EQ(token_field("grant_type"), "authorization_code");
  EXPECT_EQ(ms::pkce_challenge(token_field("code_verifier")), challenge);
  EXPECT_EQ(token_field("client_secret"), "<none>");
  const auto xbl = nlohmann::json::parse(services.requests()[1].body);
  EXPECT_EQ(xbl["Properties"]["RpsTicket"], "d=ms-a");
  const auto login = nlohmann::json::parse(services.requests()[3].body);
  EXPECT_EQ(login["identityToken"], "XBL3.0 x=U1;xsts-t");

  const Profile stored = accounts::get_profile().value();
  EXPECT_EQ(stored.ms_refresh_token, "ms-r");
  EXPECT_EQ(stored.mc_access_token, "mc-token");
  EXPECT_NE(credentials.store->all_text().find("mc-token"), std::string::npos);
  EXPECT_EQ(fakes::read_file(home.launcher_dir() / "profile.json").find("ms-r"), std::string::npos);
}

TEST_F(MsSignIn, CallbacksWithoutAMatchingStateGiveTheErrorPage) {
  struct Case {
    std::string query;
    bool ends;
  };
  // An error or a code with the pending state ends the sign-in; anything else leaves it pending.
  for (const Case& c : std::vector<Case>{{"code=C", false},
                                         {"", false},
                                         {"error=x", false},
                                         {"code=C&state=T", false},
                                         {"error=x&state=T", false},
                                         {"error=access_denied&state=S", true}}) {
    SCOPED_TRACE(c.query);
    ms::store_session({"S", "V", ms::RedirectLanguage::German});
    auto server = std::thread([&] { EXPECT_TRUE(ms::run_server(app, options).has_value()); });
    std::string page;
    for (int tries = 0; tries < 200 && page.empty(); ++tries) {
      if (fakes::connect_loopback(options.port).valid())
        page = ask(options.port, "GET /cb?" + c.query + " HTTP/1.1\r\n\r\n");
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(page.starts_with("HTTP/1.1 400 Bad Request")) << page;
    EXPECT_NE(page.find("Anmeldung konnte nicht abgeschlossen werden"), std::string::npos);
    if (c.ends) {
      EXPECT_EQ(ms::session_language(), ms::RedirectLanguage::Russian);
    } else {
      // Still pending, so the listener waits on; a callback with the state ends it.
      EXPECT_EQ(ms::session_language(), ms::RedirectLanguage::German);
      ask(options.port, "GET /?error=x&state=S HTTP/1.1\r\n\r\n");
    }
    server.join();
  }
  EXPECT_TRUE(services.requests().empty());
}

TEST_F(MsSignIn, ASecondStartEndsTheFirstListenerAndListensOnTheSamePort) {
  answer_tokens(R"({"access_token":"ms-a","refresh_token":"ms-r"})");
  const std::string first = query_value(ms::start_ms_oauth(app, "de", options).value(), "state");
  const auto waiting = fakes::connect_loopback(options.port);
  ASSERT_TRUE(waiting.valid());
  ASSERT_TRUE(ask(options.port, "GET /favicon.ico HTTP/1.1\r\n\r\n").starts_with("HTTP/1.1 400"));

  const auto second = ms::start_ms_oauth(app, "en", options);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_TRUE(waiting.reads_end());  // the first listener let its connections go
  const std::string first_callback =
      ask(options.port, "GET /?code=C&state=" + first + " HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(first_callback.starts_with("HTTP/1.1 400 Bad Request\r\n")) << first_callback;
  EXPECT_NE(first_callback.find("<html lang=\"en\">"), std::string::npos);
  const std::string page = ask(
      options.port, "GET /?code=C&state=" + query_value(*second, "state") + " HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n")) << page;
  app.wait_for_events("ms-login-complete", 1);
  EXPECT_EQ(token_field("code"), "C");
}

TEST_F(MsSignIn, ABusyPortFailsTheStartAndClearsThePendingSignIn) {
  fakes::LoopbackListener busy;
  options.port = busy.port();
  EXPECT_FALSE(ms::start_ms_oauth(app, "de", options).has_value());
  EXPECT_EQ(ms::session_language(), ms::RedirectLanguage::Russian);
}

TEST_F(MsSignIn, QueryValuesAndLanguages) {
  EXPECT_EQ(ms::parse_param("a=%2B+%zz", "a"), "++%zz");
  EXPECT_EQ(ms::parse_param("state=%FF&state=T", "state"), "T");
  EXPECT_EQ(ms::parse_param("code=C&state=S&state=T", "state"), "S");
  EXPECT_EQ(ms::parse_param("code=", "code"), "");
  EXPECT_EQ(ms::parse_param("code&x=1", "code"), std::nullopt);
  EXPECT_EQ(ms::language_from_code("EN"), ms::RedirectLanguage::English);
  EXPECT_EQ(ms::language_from_code("en-GB"), ms::RedirectLanguage::Russian);
  EXPECT_EQ(ms::language_from_code(""), ms::RedirectLanguage::Russian);
  EXPECT_EQ(ms::language_from_code(" es"), ms::RedirectLanguage::Spanish);
}

TEST_F(MsSignIn, AFailedChainNeverOverwritesAnotherAccountsTokens) {
  Profile other;
  other.mc_uuid = "other-uuid";
  other.ms_id_token = id_token_for("someone-else");
  other.ms_access_token = "other-ms";
  ASSERT_TRUE(accounts::save_full_profile(other).has_value());
  services.on("POST", "/user/authenticate", {Reply::status_only(401, "")});
  answer_tokens(R"({"access_token":"new-ms","id_token":")" + id_token_for("me") + "\"}");
  setenv("MS_CLIENT_SECRET", " sec ", 1);

  EXPECT_FALSE(ms::handle_callback_internal(app, "c", "v").has_value());
  EXPECT_EQ(token_field("client_secret"), "+sec+");  // the spaces, form-encoded
  unsetenv("MS_CLIENT_SECRET");
  EXPECT_EQ(accounts::get_profile().value().ms_access_token, "other-ms");
  EXPECT_TRUE(app.events().empty());

  // The same subject signing in again keeps its Minecraft fields beside the new tokens.
  other.ms_id_token = id_token_for("me");
  ASSERT_TRUE(accounts::save_full_profile(other).has_value());
  EXPECT_TRUE(ms::handle_callback_internal(app, "c", "v").has_value());
  const Profile p = accounts::get_profile().value();
  EXPECT_EQ(p.ms_access_token, "new-ms");
  EXPECT_EQ(p.mc_uuid, "other-uuid");
}

TEST_F(MsSignIn, TheSecretOfADotEnvFileIsSentWithTheCode) {
  answer_tokens(R"({"access_token":"ms-a"})");
  fakes::write_file(home.path() / "project/.env", "MS_CLIENT_SECRET=' from file '\n");
  env::load_dotenv_walking_up(home.path() / "project");
  const auto exchanged = ms::exchange_code("c", "v");
  env::reset_for_tests();
  ASSERT_TRUE(exchanged.has_value()) << exchanged.error();
  EXPECT_EQ(token_field("client_secret"), "+from+file+");
}

TEST_F(MsSignIn, TheChainErrorLineQuotesNoValueOfTheAnswer) {
  answer_tokens(R"({"access_token":"new-ms"})");
  services.on("POST", "/authentication/login_with_xbox",
              {Reply::ok(R"({"access_token":"mc-secret","expires_in":"exp-secret"})")});
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(ms::handle_callback_internal(app, "c", "v").has_value());
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[MsAuth] MC token error: Parse error MC login_with_xbox: invalid type: "
                     "string, expected"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  EXPECT_EQ(ms::loggable_message(R"(a "x\"y" b "unclosed)"), "a b");
}

TEST_F(MsSignIn, SignOutClearsOnlyTheActiveEntry) {
  Profile first;
  first.mc_uuid = "aaa";
  first.ms_access_token = "a-token";
  first.ely_uuid = "shared";
  first.ely_access_token = "ely-a";
  ASSERT_TRUE(accounts::save_full_profile(first).has_value());
  Profile second = first;
  second.mc_uuid = "bbb";
  second.ms_access_token = "b-token";
  ASSERT_TRUE(accounts::save_full_profile(second).has_value());  // active

  ASSERT_TRUE(ms::ms_logout().has_value());
  const auto store = accounts::load_accounts_store().value();
  ASSERT_EQ(store.accounts.size(), 2u);
  EXPECT_EQ(store.accounts[0].profile.ms_access_token, "a-token");
  EXPECT_EQ(store.accounts[0].profile.mc_uuid, "aaa");
  EXPECT_FALSE(store.accounts[1].profile.ms_access_token.has_value());
  EXPECT_FALSE(store.accounts[1].profile.mc_uuid.has_value());
  EXPECT_EQ(store.accounts[1].profile.ely_access_token, "ely-a");
  EXPECT_EQ(store.active_id, store.accounts[1].id);
}

}  // namespace
