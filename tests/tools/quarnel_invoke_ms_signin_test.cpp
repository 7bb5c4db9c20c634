// A Microsoft browser sign-in through the real quarnel-invoke tool, its own process, waiting for
// "ms-login-complete": the test plays the browser against the tool's redirect listener while the
// Microsoft services are loopback fakes.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "fakes/loopback_tcp.hpp"
#include "fakes/microsoft_services_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "platform/child_process.hpp"
#include "services/auth/microsoft/oauth_url.hpp"
#include "tools/invoke_tool.hpp"

namespace {

namespace ms = services::auth::microsoft;

// Everything the pipe gives until `stop` appears in it or the stream ends.
std::string invoke_read_until(platform::PipeReader& pipe, std::string_view stop) {
  // The search covers all the data gathered so far, so a stop text split between two reads is
  // still found. The result may run on past the stop text. An empty stop is tested separately
  // because find would match it at once, and it means reading to the end.
  std::string data;
  char buffer[4096];
  while (stop.empty() || data.find(stop) == std::string::npos) {
    auto n = pipe.read(buffer, sizeof buffer);
    // A read error ends the loop just as the end of the stream does, and the caller gets whatever
    // had arrived.
    if (!n || *n == 0) break;
    data.append(buffer, *n);
  }
  return data;
}

// One request over a new connection; the whole answer.
std::string invoke_ask(std::uint16_t port, const std::string& request) {
  // Reading to the end returns only once the other side closes, so this relies on the tool closing
  // each connection after its answer.
  auto socket = fakes::connect_loopback(port);
  EXPECT_TRUE(socket.valid() && socket.send_all(request));
  return socket.read_to_end();
}

TEST(QuarnelInvokeMsSignIn, TheRedirectAfterStraysSignsInAndStoresTheTokensSafely) {
  fakes::IsolatedHome home;
  fakes::MicrosoftServicesFake services;
  services.server.on("POST", fakes::MicrosoftServicesFake::TOKEN_PATH,
                     {fakes::MicrosoftServicesFake::token_reply("ms-access", "ms-refresh")});
  // The test picks the port itself, so that it knows where to play the browser.
  const std::uint16_t port = fakes::unused_loopback_port();
  // Set just before the spawn for the child to inherit, and removed right after it so that later
  // tests in this process don't see it.
  setenv("QUARNEL_MS_REDIRECT_PORT", std::to_string(port).c_str(), 1);
  // The wait option keeps the tool running after it has printed its answer, until the sign-in
  // event arrives. The language given here is checked in the pages below.
  auto child = platform::spawn_piped(invoke_tool::tool_path().string(),
                                     {"--wait-event", "ms-login-complete", "--timeout", "60",
                                      "start_ms_oauth", R"({"language": "es"})"},
                                     home.path());
  unsetenv("QUARNEL_MS_REDIRECT_PORT");
  ASSERT_TRUE(child.has_value()) << child.error().message;
  auto out = child->take_stdout();
  auto err = child->take_stderr();

  // Only the first line is read. The tool is still waiting for the sign-in that this test has yet
  // to perform, so reading to the end here would block.
  const std::string first_line = invoke_read_until(out, "\n");
  const auto answer = nlohmann::json::parse(first_line, nullptr, false);
  ASSERT_TRUE(answer.is_string()) << first_line;
  const std::string url = answer.get<std::string>();
  // Fatal because the query is cut out after the question mark, which this prefix guarantees is
  // present.
  ASSERT_TRUE(url.starts_with(services.server.base_url() + "/oauth20_authorize.srf?")) << url;
  const std::string query = url.substr(url.find('?') + 1);
  const std::string state = ms::parse_param(query, "state").value_or("");
  // Kept for the end of the test, where it is compared with the verifier sent to the token
  // service.
  const std::string challenge = ms::parse_param(query, "code_challenge").value_or("");
  ASSERT_EQ(state.size(), 32u);

  // A preconnect that never speaks, then the favicon, then the redirect itself.
  const auto idle = fakes::connect_loopback(port);
  // The idle connection stays open until the test ends, so the next two requests are answered only
  // if the listener doesn't wait for it to speak.
  ASSERT_TRUE(idle.valid());
  // This request carries neither code nor state. It gets an error page in the chosen language and
  // must not end the wait for the real redirect.
  const std::string favicon =
      invoke_ask(port, "GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_TRUE(favicon.starts_with("HTTP/1.1 400 Bad Request\r\n")) << favicon;
  EXPECT_NE(favicon.find("<html lang=\"es\">"), std::string::npos);
  // The state taken from the sign-in address is sent back, which ties this redirect to the attempt
  // the tool started.
  const std::string page = invoke_ask(
      port, "GET /?code=the-code&state=" + state + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
  ASSERT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n")) << page;
  EXPECT_NE(page.find("La cuenta se ha vinculado correctamente a Quarnel."), std::string::npos);

  // With an empty stop text this reads until the tool closes its error stream, so all its events
  // are in hand before the exit is polled.
  const std::string events = invoke_read_until(err, "");
  std::optional<platform::ExitStatus> status;
  // At most 600 polls 50 ms apart, about 30 seconds, so a tool that hangs fails the test instead
  // of blocking it.
  for (int i = 0; i < 600 && !status; ++i) {
    auto polled = child->try_wait();
    ASSERT_TRUE(polled.has_value()) << polled.error();
    status = *polled;
    if (!status) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->success()) << events;

  nlohmann::json complete;
  // Walks the events line by line. For "a\nb" the first newline is at 1, so the next start is 2;
  // no further newline is found, substr takes the rest, and start moves to the size, which ends
  // the loop.
  for (std::size_t start = 0; start < events.size();) {
    const auto end = events.find('\n', start);
    const auto line = nlohmann::json::parse(events.substr(start, end - start), nullptr, false);
    if (line.is_object() && line.value("event", "") == "ms-login-complete")
      complete = line["payload"];
    start = end == std::string::npos ? events.size() : end + 1;
  }
  // Without the event the value stays null, and this check stops the test before any field is
  // read.
  ASSERT_TRUE(complete.is_object()) << events;
  EXPECT_EQ(complete["mc_username"], "Steve");
  EXPECT_EQ(complete["mc_uuid"], fakes::MicrosoftServicesFake::PLAYER_ID);
  // The payload says which tokens the account holds, never a token itself.
  EXPECT_EQ(complete["has_mc_access_token"], true);
  EXPECT_EQ(complete["has_ms_refresh_token"], true);
  EXPECT_EQ(complete["has_ely_access_token"], false);
  EXPECT_FALSE(complete.contains("mc_access_token"));

  EXPECT_EQ(services.token_field(0, "code"), "the-code");
  // Hashing the verifier from the token request must give the challenge from the address, so both
  // belong to one attempt.
  EXPECT_EQ(ms::pkce_challenge(services.token_field(0, "code_verifier")), challenge);
  const auto data = home.launcher_dir();
  const std::string vault = fakes::read_file(data / "credentials/credentials.json");
  // Finding each token in the credentials file proves that it was received and stored, which gives
  // meaning to its absence from the events and from the two account files.
  for (const char* token : {"ms-access", "ms-refresh", "mc-token"}) {
    SCOPED_TRACE(token);
    EXPECT_EQ(events.find(token), std::string::npos);
    EXPECT_NE(vault.find(token), std::string::npos);
    EXPECT_EQ(fakes::read_file(data / "profile.json").find(token), std::string::npos);
    EXPECT_EQ(fakes::read_file(data / "accounts.json").find(token), std::string::npos);
  }
}

}  // namespace
