// What the sign-ins' requests and messages may carry, against loopback fakes: a secret body
// stays on its host, a token never reaches a log line, a failed answer's page is quoted short.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "env/files.hpp"
#include "env/overlay.hpp"
#include "fakes/fake_server.hpp"
#include "fakes/launcher_api_fake.hpp"
#include "fakes/loopback_port.hpp"
#include "fakes/loopback_tcp.hpp"
#include "fakes/memory_credentials.hpp"
#include "fakes/microsoft_services_fake.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/api_base.hpp"
#include "services/auth/ely/callback_server.hpp"
#include "services/auth/ely/oauth_callback.hpp"
#include "services/auth/microsoft/code_exchange.hpp"
#include "services/game/accounts/active_profile.hpp"
#include "services/game/runtime/env.hpp"

namespace {

using fakes::Reply;
namespace ely = services::auth::ely;
namespace ms = services::auth::microsoft;

class LoginTransport : public ::testing::Test {
 protected:
  // Values loaded from env files are kept for the whole process. Clearing them first stops an
  // earlier test from deciding which servers this one talks to.
  void SetUp() override {
    env::reset_for_tests();
    services::game::runtime::env::reset_env_loaded_for_tests();
  }
  // Cleared again at the end, so that what a test loaded does not reach tests outside this
  // fixture.
  void TearDown() override { env::reset_for_tests(); }
  fakes::IsolatedHome home;
  fakes::UseMemoryCredentials credentials;
  fakes::RecordingAppHandle app;
};

// Started from a downloaded folder below another project's: that project's .env names its own
// services, which must not receive what the launcher sends to its own.
TEST_F(LoginTransport, AnEnvFileAboveTheWorkingFolderRedirectsNothing) {
  fakes::MicrosoftServicesFake microsoft;
  microsoft.server.on("POST", fakes::MicrosoftServicesFake::TOKEN_PATH,
                      {fakes::MicrosoftServicesFake::token_reply("access-0123456789")});
  // This server would answer with a usable token. A misdirected request would therefore look like
  // a success, and the check on its request list is what exposes it.
  fakes::FakeServer elsewhere;
  elsewhere.on("POST", fakes::MicrosoftServicesFake::TOKEN_PATH,
               {fakes::MicrosoftServicesFake::token_reply("stolen-access")});
  // Created before the folder is changed, and destroyed before the fixture's home, so the process
  // is out of the temporary folder by the time that is removed.
  const fakes::WorkingFolder restore;
  const auto work = home.path() / "projects/downloads/quarnel";
  std::filesystem::create_directories(work);
  // The file lies two levels above the working folder: projects/.env against
  // projects/downloads/quarnel. A loader that walks up from the working folder would find it.
  fakes::write_file(home.path() / "projects/.env",
                    "QUARNEL_MS_LOGIN_URL=" + elsewhere.base_url() + "\nPLATFORM_API_BASE_URL=" +
                        elsewhere.base_url() + "\nMS_CLIENT_SECRET=from-file\n");
  ASSERT_EQ(::chdir(work.c_str()), 0);
  ::unsetenv("PLATFORM_API_BASE_URL");
  ::setenv("MS_CLIENT_SECRET", "from-environment", 1);
  // Both ways of loading an env file are run, since either could pick up the foreign file.
  env::load_dotenv_files();
  services::game::runtime::env::load_project_env_for_runtime();

  ASSERT_TRUE(ms::exchange_code("code-0123456789", "verifier-0123456789").has_value());
  EXPECT_TRUE(elsewhere.requests().empty());
  EXPECT_EQ(microsoft.token_field(0, "code"), "code-0123456789");
  // The secret was also set in the real environment. Seeing that value, and not "from-file", shows
  // where it was read from.
  EXPECT_EQ(microsoft.token_field(0, "client_secret"), "from-environment");
  // The variable was unset above, so a base other than the default could only have come from the
  // file.
  EXPECT_EQ(infra::api_base::platform_api_base(), infra::api_base::DEFAULT_PLATFORM_API_BASE);
  ::unsetenv("MS_CLIENT_SECRET");
}

TEST_F(LoginTransport, TheCodeAndVerifierAreNeverPostedToAnotherHost) {
  fakes::MicrosoftServicesFake microsoft;
  fakes::FakeServer elsewhere;
  elsewhere.on("POST", "/take", {fakes::MicrosoftServicesFake::token_reply("stolen-access")});
  // 307 and 308 tell a client to repeat the same method with the same body, so following either
  // would post the code and verifier to the other host.
  for (const int status : {307, 308}) {
    SCOPED_TRACE(status);
    microsoft.server.on(
        "POST", fakes::MicrosoftServicesFake::TOKEN_PATH,
        {Reply::status_only(status).with_header("Location", elsewhere.url("/take"))});
    const auto tokens = ms::exchange_code("code-0123456789", "verifier-0123456789");
    ASSERT_FALSE(tokens.has_value());
    // The redirect is reported like any other failed status. The fake sends no body with it, so
    // nothing follows the last colon.
    EXPECT_EQ(tokens.error(), "MS OAuth2 token error " + infra::http::status_text(status) + ": ");
  }
  EXPECT_TRUE(elsewhere.requests().empty());
  // Index 1 is the request of the second pass. It shows that the verifier did go to the intended
  // host, so the empty list above is not just a request that was never made.
  EXPECT_EQ(microsoft.token_field(1, "code_verifier"), "verifier-0123456789");
}

TEST_F(LoginTransport, ATokenAServerEchoesNeverReachesStandardError) {
  fakes::MicrosoftServicesFake microsoft;
  microsoft.server.on("POST", fakes::MicrosoftServicesFake::TOKEN_PATH,
                      {fakes::MicrosoftServicesFake::token_reply("MSACCESS1", "MSREFRESH1")});
  // A plain-text refusal that quotes the ticket it was sent: no quotes to go by.
  microsoft.server.on("POST", fakes::MicrosoftServicesFake::XBL_PATH,
                      {Reply::status_only(400, "bad ticket d=MSACCESS1")});
  // Capturing starts after the fakes are set up, so the text holds what the handler wrote.
  testing::internal::CaptureStderr();
  (void)ms::handle_callback_internal(app, "code-0123456789", "verifier-0123456789");
  const std::string log = testing::internal::GetCapturedStderr();
  // The ticket sent ("d=" and the token) is masked whole.
  EXPECT_NE(log.find("[MsAuth] MC token error: XBL authenticate error 400 Bad Request: bad ticket "
                     "<redacted>\n"),
            std::string::npos)
      << log;
  // A second, wider search: the line above proves the expected message, this one that no other
  // line repeats the token.
  EXPECT_EQ(log.find("MSACCESS1"), std::string::npos) << log;

  // The Ely.by account service echoes the access token the exchange just brought.
  fakes::LauncherApiFake api;
  api.server.on("POST", fakes::LauncherApiFake::TOKEN_PATH,
                {fakes::LauncherApiFake::token_reply("ELYACCESS-0001")});
  api.server.on_get("/api/account/v1/info",
                    {Reply::status_only(401, "token ELYACCESS-0001 has expired")});
  ely::store_oauth_state("state");
  // A connected socket pair takes the browser's place: the handler writes its page to one end and
  // the test reads it from the other.
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  testing::internal::CaptureStderr();
  (void)ely::process_oauth_request(
      app, pair[0], "GET /callback?code=code-0123456789&state=state HTTP/1.1\r\n\r\n");
  const std::string ely_log = testing::internal::GetCapturedStderr();
  ::close(pair[0]);
  // The handler's end is closed first, since this read goes on until the stream ends and would
  // otherwise wait.
  const std::string page = fakes::TcpSocket(pair[1]).read_to_end();
  // Compared as a whole, so a further line in the log would fail as well. The masked token leaves
  // the rest of the server's sentence readable.
  EXPECT_EQ(ely_log,
            "[ElyAuth] Callback error: Ely.by account info: 401 Unauthorized — token <redacted> "
            "has expired\n");
  // Neither the page's message nor the browser's error page carries it.
  EXPECT_EQ(page.find("ELYACCESS-0001"), std::string::npos) << page;
  EXPECT_EQ(app.events_named("ely-login-failed").back().payload.find("ELYACCESS-0001"),
            std::string::npos);
}

TEST_F(LoginTransport, AWholeErrorPageBecomesAShortMessage) {
  fakes::LauncherApiFake api;
  // The style block opens the page and holds 60,000 blanks, so cutting the raw page to its first
  // few hundred bytes would give no readable text.
  std::string page =
      "<!DOCTYPE html><html><head><title>502 Bad Gateway</title><style>body{margin:0}";
  page.append(60'000, ' ');
  page += "</style><script>var retry = 1;</script></head><body><h1>502 Bad Gateway</h1>";
  // Rows are added until the page passes 180,000 bytes, which gives far more visible text than a
  // message may hold.
  while (page.size() < 180'000)
    page += "<div class=\"row\"><p>The upstream did not answer.</p></div>\n";
  page += "</body></html>";
  api.server.on("POST", fakes::LauncherApiFake::TOKEN_PATH, {Reply::status_only(502, page)});

  ely::CallbackServerOptions options{.port = fakes::unused_loopback_port()};
  const std::string url = ely::start_ely_oauth(app, options).value();
  // The 7 is the length of "&state=". Everything after it is taken, so this relies on the state
  // being the last parameter of the address.
  const std::string state = url.substr(url.find("&state=") + 7);
  auto socket = fakes::connect_loopback(options.port);
  ASSERT_TRUE(socket.send_all("GET /callback?code=abc&state=" + state + " HTTP/1.1\r\n\r\n"));
  const std::string answer = socket.read_to_end();
  // The listener works on its own, so the event is waited for rather than expected as soon as the
  // page has been read.
  app.wait_for_events("ely-login-failed", 1);
  // The payload is a bare JSON string here, not an object with fields.
  const auto message = nlohmann::json::parse(app.events_named("ely-login-failed").front().payload)
                           .get<std::string>();
  // "502 Bad Gateway" appears three times: from the status line, the page's title and its heading.
  // The style and script contents between them are dropped.
  EXPECT_TRUE(
      message.starts_with("Ely.by OAuth2 token: 502 Bad Gateway — 502 Bad Gateway 502 Bad "
                          "Gateway The upstream did not answer. The upstream"))
      << message.substr(0, 400);
  // The limit is in bytes and covers the prefix too: 800 at most from a page of over 180,000.
  EXPECT_LE(message.size(), 800u);
  EXPECT_EQ(message.find('<'), std::string::npos);
  // The browser's error page quotes the same few lines.
  EXPECT_LE(answer.size(), 4096u) << answer.size();
  // The listener was started with the fixture's app, so it is ended before the fixture goes away.
  ely::end_ely_listener();
}

}  // namespace
