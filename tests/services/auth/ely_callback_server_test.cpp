// The Ely.by browser sign-in over loopback: the command, its callback listener and the result
// pages, with the launcher API server and Ely.by as fakes.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>

#include "fakes/launcher_api_fake.hpp"
#include "fakes/loopback_tcp.hpp"
#include "fakes/memory_credentials.hpp"
#include "fakes/page_at_events.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "services/auth/ely/callback_server.hpp"
#include "services/auth/ely/oauth_callback.hpp"
#include "services/game/accounts/active_profile.hpp"

namespace {

using fakes::Reply;
namespace ely = services::auth::ely;

constexpr std::string_view ELY_NOT_ALLOWED =
    "HTTP/1.1 405 Method Not Allowed\r\nConnection: close\r\n\r\n";

// Sends the request over a new connection; the whole answer.
std::string ely_ask(std::uint16_t port, const std::string& request) {
  auto socket = fakes::connect_loopback(port);
  EXPECT_TRUE(socket.valid());
  EXPECT_TRUE(socket.send_all(request));
  return socket.read_to_end();
}

std::string state_of(const std::string& url) { return url.substr(url.find("&state=") + 7); }

// What connections have sent so far, each time the listener reports more.
class Received {
 public:
  std::function<void(std::string_view)> recorder() {
    return [this](std::string_view text) {
      {
        std::lock_guard lock(mutex_);
        texts_.emplace_back(text);
      }
      changed_.notify_all();
    };
  }
  // True once `times` reports were exactly `text`.
  bool wait_for(std::string_view text, std::size_t times = 1) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] {
      return static_cast<std::size_t>(std::ranges::count(texts_, text)) >= times;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> texts_;
};

class ElyCallbackServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ely::take_oauth_state();
    api.server.on_get("/api/account/v1/info",
                      {Reply::ok(R"({"id": 7, "uuid": "ab-CD", "username": "ElyUser"})")});
    api.server.on("POST", fakes::LauncherApiFake::TOKEN_PATH,
                  {fakes::LauncherApiFake::token_reply("ely-access", "ely-refresh")});
  }
  void TearDown() override { ely::end_ely_listener(); }
  std::vector<std::string> failures() const {
    std::vector<std::string> out;
    for (const auto& e : app.events_named("ely-login-failed"))
      out.push_back(nlohmann::json::parse(e.payload).get<std::string>());
    return out;
  }
  fakes::IsolatedHome home;
  fakes::UseMemoryCredentials credentials;
  fakes::LauncherApiFake api;
  fakes::RecordingAppHandle app;
  Received received;
  ely::CallbackServerOptions options{.port = fakes::unused_loopback_port(),
                                     .on_received = received.recorder()};
};

TEST_F(ElyCallbackServer, StraysAreIgnoredUntilTheCallbackCompletesTheSignIn) {
  const std::string url = ely::start_ely_oauth(app, options).value();
  const auto at = url.find("&state=");
  ASSERT_NE(at, std::string::npos);
  const std::string state = url.substr(at + 7);
  EXPECT_EQ(state.size(), 32u);
  EXPECT_EQ(url, api.server.base_url() +
                     "/oauth2/v1?client_id=quarnel4&redirect_uri=http%3A%2F%2Flocalhost%3A25568%"
                     "2Fcallback&response_type=code&scope=minecraft_server_session%20account_info%"
                     "20offline_access&state=" +
                     state);

  // A preconnect that never speaks, a POST, a favicon, and callbacks another page could send
  // with a wrong or no state: none of them ends the sign-in or reaches the page.
  const auto idle = fakes::connect_loopback(options.port);
  ASSERT_TRUE(idle.valid());
  EXPECT_EQ(ely_ask(options.port, "POST /callback?code=x&state=" + state + " HTTP/1.1\r\n\r\n"),
            ELY_NOT_ALLOWED);
  EXPECT_EQ(ELY_NOT_ALLOWED.size(), 54u);
  EXPECT_EQ(ely_ask(options.port, "GET /favicon.ico HTTP/1.1\r\n\r\n"), "");
  for (const std::string query : {"error=access_denied", "error=access_denied&state=other",
                                  "code=x", "code=x&state=other", "code=x&state="}) {
    SCOPED_TRACE(query);
    const std::string page =
        ely_ask(options.port, "GET /callback?" + query + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n")) << page;
    EXPECT_NE(page.find("<h3>Ошибка входа</h3><p>Некорректный state</p>"), std::string::npos);
  }
  EXPECT_TRUE(app.events().empty());
  EXPECT_TRUE(api.server.requests().empty());

  // The request line arrives in two pieces, the second once the listener has the first.
  auto split = fakes::connect_loopback(options.port);
  ASSERT_TRUE(split.send_all("GET /callback?code=abc&st"));
  ASSERT_TRUE(received.wait_for("GET /callback?code=abc&st"));
  ASSERT_TRUE(split.send_all("ate=" + state + " HTTP/1.1\r\nHost: x\r\n\r\n"));
  const std::string page = split.read_to_end();
  ASSERT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"))
      << page;
  const std::string html = page.substr(page.find("\r\n\r\n") + 4);
  EXPECT_NE(page.find("Content-Length: " + std::to_string(html.size()) + "\r\n"),
            std::string::npos);
  EXPECT_EQ(html,
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Готово</title></head><body>"
            "<h3>Авторизация завершена.</h3><p>Можно закрыть эту вкладку и вернуться в "
            "лаунчер.</p></body></html>");
  EXPECT_TRUE(idle.reads_end());  // the listener has ended and let the idle connection go

  EXPECT_EQ(
      api.bodies(fakes::LauncherApiFake::TOKEN_PATH),
      std::vector<std::string>{
          R"({"code":"abc","grant_type":"authorization_code","redirect_uri":"http://localhost:25568/callback"})"});
  ASSERT_EQ(app.events_named("ely-login-complete").size(), 1u);
  EXPECT_TRUE(failures().empty());
  const auto stored = services::game::accounts::get_profile().value();
  EXPECT_EQ(stored.ely_username, "ElyUser");
  EXPECT_EQ(stored.ely_refresh_token, "ely-refresh");
  EXPECT_NE(credentials.store->all_text().find("ely-access"), std::string::npos);
  EXPECT_EQ(fakes::read_file(home.launcher_dir() / "profile.json").find("ely-access"),
            std::string::npos);
  EXPECT_FALSE(ely::take_oauth_state().has_value());
}

// Whoever waits for the end of the sign-in may end the process at once (the command tool does):
// the browser has its whole page by then, whether the sign-in succeeded or failed.
TEST_F(ElyCallbackServer, TheBrowserHasItsPageBeforeTheEndIsTold) {
  fakes::PageAtEvents pages(app, "ely-login-complete", "ely-login-failed");
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "failed" : "completed");
    if (refused)
      api.server.on("POST", fakes::LauncherApiFake::TOKEN_PATH, {Reply::status_only(400)});
    const std::string state = state_of(ely::start_ely_oauth(app, options).value());
    auto socket = fakes::connect_loopback(options.port);
    pages.watch(socket.fd());
    ASSERT_TRUE(socket.send_all("GET /callback?code=abc&state=" + state + " HTTP/1.1\r\n\r\n"));
    app.wait_for_events(refused ? "ely-login-failed" : "ely-login-complete", 1);
    EXPECT_TRUE(socket.read_to_end().starts_with("HTTP/1.1 200"));
  }
  EXPECT_EQ(pages.seen(), (std::vector<std::string>{"ely-login-complete HTTP/1.1 200",
                                                    "ely-login-failed HTTP/1.1 200"}));
}

TEST_F(ElyCallbackServer, OneRequestAndWhatItAnswers) {
  struct Case {
    std::string request_line;
    std::string outcome;  // "page", "not a callback" or the error
    std::string answer_part;
    std::string event;
  };
  const Case cases[] = {
      {"GET /x?error=e&error_description=a%20%3Cb%3E&state=S", "page",
       "<title>Ошибка</title></head><body><h3>Ошибка</h3><p>Ely.by: e — a &lt;b&gt;</p>",
       "Ely.by: e — a <b>"},
      {"GET /callback?error=access_denied&code=1&state=S", "page", "Ely.by: access_denied — </p>",
       "Ely.by: access_denied — "},
      {"get /callback?code=1&state=S", "not a callback", std::string(ELY_NOT_ALLOWED), ""},
      {"GET /favicon.ico", "No Query", "", ""},
      {"GET /cb?code=1?state=2", "not of this sign-in", "<p>Некорректный state</p>", ""},
      {"GET /cb?code=1&state=T", "not of this sign-in", "<p>Некорректный state</p>", ""},
      {"GET /cb?error=e&state=T", "not of this sign-in", "<p>Некорректный state</p>", ""},
      {"GET /cb?state=S", "No code", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request_line);
    ely::store_oauth_state("S");
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const auto before = app.events().size();
    const auto outcome =
        ely::process_oauth_request(app, pair[0], c.request_line + " HTTP/1.1\r\nHost: x\r\n\r\n");
    ::close(pair[0]);
    const fakes::TcpSocket peer(pair[1]);
    const std::string answer = peer.read_to_end();
    if (!outcome)
      EXPECT_EQ(outcome.error(), c.outcome);
    else
      EXPECT_EQ(*outcome == ely::ConnectionOutcome::page_written     ? "page"
                : *outcome == ely::ConnectionOutcome::not_a_callback ? "not a callback"
                                                                     : "not of this sign-in",
                c.outcome);
    if (c.answer_part.empty())
      EXPECT_EQ(answer, "");
    else
      EXPECT_NE(answer.find(c.answer_part), std::string::npos) << answer;
    const auto events = app.events();
    if (c.event.empty()) {
      EXPECT_EQ(events.size(), before);
    } else {
      ASSERT_EQ(events.size(), before + 1);
      EXPECT_EQ(events.back().payload, nlohmann::json(c.event).dump());
    }
    EXPECT_TRUE(ely::oauth_state_matches("S"));  // no case here uses the state up
  }
  EXPECT_TRUE(api.server.requests().empty());
}

TEST_F(ElyCallbackServer, SixteenConnectionsAtATimeAndTheFirst8KiBOfARequest) {
  options.read_timeout = std::chrono::minutes(10);  // the strays stay for the whole test
  const std::string state = state_of(ely::start_ely_oauth(app, options).value());
  const std::string callback = "GET /callback?code=abc&state=" + state + " HTTP/1.1\r\n\r\n";
  std::vector<fakes::TcpSocket> strays;
  for (int i = 0; i < 16; ++i) {
    strays.push_back(fakes::connect_loopback(options.port));
    ASSERT_TRUE(strays.back().send_all("GET /stray"));
  }
  ASSERT_TRUE(received.wait_for("GET /stray", 16));
  // A seventeenth connection takes the place of the one waiting longest, closed unanswered.
  auto seventeenth = fakes::connect_loopback(options.port);
  EXPECT_EQ(strays[0].read_to_end(), "");

  // One stray's request ends and frees its place: it was no callback and gets no answer.
  ASSERT_TRUE(strays[1].send_all(" HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(strays[1].read_to_end(), "");
  // A request is its first 8 KiB: a state that starts beyond them is not seen.
  std::string long_request = "GET /callback?code=abc&pad=";
  long_request.append(8192 - long_request.size(), 'x');
  EXPECT_NE(ely_ask(options.port, long_request + "&state=" + state + " HTTP/1.1\r\n\r\n")
                .find("Некорректный state"),
            std::string::npos);
  EXPECT_TRUE(app.events().empty());

  // The sign-in is still pending, and the callback completes it.
  const std::string page = ely_ask(options.port, callback);
  EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n")) << page;
  EXPECT_EQ(app.events_named("ely-login-complete").size(), 1u);
}

TEST_F(ElyCallbackServer, AConnectionHasItsReadTimeToSendTheRequestLine) {
  options.read_timeout = std::chrono::milliseconds(200);
  options.budget = std::chrono::seconds(30);  // a listener that never lets one go ends there
  const std::string state = state_of(ely::start_ely_oauth(app, options).value());
  // A silent connection and a line that never ends are let go after their read time, the line
  // taken as it stands (a stray here), and the listener goes on waiting.
  const auto idle = fakes::connect_loopback(options.port);
  const auto slow_stray = fakes::connect_loopback(options.port);
  ASSERT_TRUE(slow_stray.send_all("GET /favicon.ico HTTP/1.1"));
  EXPECT_TRUE(idle.reads_end());
  EXPECT_EQ(slow_stray.read_to_end(), "");
  const auto slow_callback = fakes::connect_loopback(options.port);
  ASSERT_TRUE(slow_callback.send_all("GET /callback?code=abc&state=" + state + " HTTP/1.1"));
  const std::string page = slow_callback.read_to_end();
  EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n")) << page;
  EXPECT_EQ(app.events_named("ely-login-complete").size(), 1u);
}

TEST_F(ElyCallbackServer, ASecondStartEndsTheFirstListenerAndListensOnTheSamePort) {
  const std::string first = state_of(ely::start_ely_oauth(app, options).value());
  const auto waiting = fakes::connect_loopback(options.port);
  ASSERT_TRUE(waiting.valid());
  ASSERT_EQ(ely_ask(options.port, "POST / HTTP/1.1\r\n\r\n"),
            ELY_NOT_ALLOWED);  // taken in after it

  const auto second = ely::start_ely_oauth(app, options);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_TRUE(waiting.reads_end());  // the first listener let its connections go
  EXPECT_NE(ely_ask(options.port, "GET /callback?code=abc&state=" + first + " HTTP/1.1\r\n\r\n")
                .find("Некорректный state"),
            std::string::npos);
  const std::string page = ely_ask(
      options.port, "GET /callback?code=abc&state=" + state_of(*second) + " HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n")) << page;
  EXPECT_EQ(app.events_named("ely-login-complete").size(), 1u);
  EXPECT_TRUE(failures().empty());  // the first sign-in ended without a word, as a cancel does
}

TEST_F(ElyCallbackServer, ABusyPortOrNoCallbackInTimeEndsTheSignIn) {
  fakes::LoopbackListener busy;
  const auto refused = ely::start_ely_oauth(app, {.port = busy.port()});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "Порт " + std::to_string(busy.port()) + " занят: Address already in use");
  EXPECT_EQ(failures(), std::vector<std::string>{refused.error()});
  EXPECT_FALSE(ely::take_oauth_state().has_value());

  options.budget = std::chrono::milliseconds(300);
  ASSERT_TRUE(ely::start_ely_oauth(app, options).has_value());
  ASSERT_TRUE(app.wait_until([](const auto& events) { return events.size() == 2; }));
  EXPECT_EQ(failures().back(), "Таймаут");
  EXPECT_TRUE(ely::take_oauth_state().has_value());  // a time-out leaves the state in place
}

}  // namespace
