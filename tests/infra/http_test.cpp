#include "infra/http.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "env/overlay.hpp"
#include "fakes/fake_server.hpp"
#include "fakes/peak_memory.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/bounded_body.hpp"

namespace {

using fakes::FakeServer;
using fakes::Reply;
using infra::http::Client;
using infra::http::FailureKind;
using infra::http::Request;
// Any kind does for the calls below; the bounds have tests of their own.
constexpr auto DOC = infra::body_bounds::Whole::document;

class CollectingSink final : public infra::http::BodySink {
 public:
  std::string body;
  std::optional<int> status_at_first_chunk;
  int status_seen = 0;
  std::expected<void, std::string> on_head(const infra::http::ResponseHead& head) override {
    status_seen = head.status;
    return {};
  }
  std::expected<void, std::string> on_chunk(std::span<const char> chunk) override {
    if (!status_at_first_chunk) status_at_first_chunk = status_seen;
    body.append(chunk.data(), chunk.size());
    return {};
  }
};

TEST(HttpStatusText, NumberAndStandardPhrase) {
  EXPECT_EQ(infra::http::status_text(404), "404 Not Found");
  EXPECT_EQ(infra::http::status_text(403), "403 Forbidden");
  EXPECT_EQ(infra::http::status_text(429), "429 Too Many Requests");
  EXPECT_EQ(infra::http::status_text(503), "503 Service Unavailable");
  EXPECT_EQ(infra::http::status_text(599), "599 <unknown status code>");
}

TEST(HttpFormEncode, EncodesLikeBrowserForms) {
  EXPECT_EQ(infra::http::form_urlencode({{"grant_type", "refresh_token"}, {"q", "a b&c=d/é"}}),
            "grant_type=refresh_token&q=a+b%26c%3Dd%2F%C3%A9");
}

TEST(HttpClientSettings, GeneralAndBinaryClients) {
  Client general = infra::http::http_client();
  EXPECT_EQ(general.settings().total_timeout, std::chrono::milliseconds(300'000));
  EXPECT_EQ(general.settings().connect_timeout, std::chrono::milliseconds(30'000));
  EXPECT_EQ(general.settings().user_agent, std::string(infra::http::USER_AGENT));
  EXPECT_EQ(general.settings().version, infra::http::HttpVersion::negotiate);
  Client binary = infra::http::http_client_for_binary_download();
  EXPECT_EQ(binary.settings().version, infra::http::HttpVersion::http1_1_only);
  EXPECT_EQ(binary.settings().total_timeout, general.settings().total_timeout);
}

TEST(HttpClient, GetSendsUserAgentAndReturnsStatusHeadersBody) {
  FakeServer server;
  server.on_get("/doc",
                {Reply::status_only(418, "short and stout").with_header("X-Kind", "teapot")});
  Client client = infra::http::http_client_for_binary_download();
  auto r = client.get(server.url("/doc?x=1"), DOC, {{"Accept", "text/plain"}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 418);
  EXPECT_EQ(r->body, "short and stout");
  EXPECT_EQ(r->header("x-kind"), "teapot");
  EXPECT_EQ(r->header("X-KIND"), "teapot");
  EXPECT_EQ(r->content_length, 15u);
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].query, "x=1");
  EXPECT_EQ(seen[0].header("User-Agent"), infra::http::USER_AGENT);
  EXPECT_EQ(seen[0].header("Accept"), "text/plain");
}

TEST(HttpClient, PostJsonAndForm) {
  FakeServer server;
  server.on("POST", "/json", {Reply::ok("{}")});
  server.on("POST", "/form", {Reply::ok("done")});
  Client client = infra::http::http_client();
  ASSERT_TRUE(client.post_json(server.url("/json"), R"({"a":1})", DOC));
  ASSERT_TRUE(client.post_form(server.url("/form"), {{"code", "x y"}}, DOC));
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].body, R"({"a":1})");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_EQ(seen[1].body, "code=x+y");
  EXPECT_EQ(seen[1].header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(HttpClient, FollowsRedirects) {
  FakeServer server;
  server.on_get("/old", {Reply::status_only(302).with_header("Location", "/new")});
  server.on_get("/new", {Reply::ok("moved here")});
  auto r = infra::http::http_client().get(server.url("/old"), DOC);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "moved here");
}

// A body (a code, a verifier, a token) goes only to the origin it was sent to: a redirect
// elsewhere is the answer, never followed, while one within the origin and any redirect of a
// request without a body are followed as before.
TEST(HttpClient, ABodyIsNeverRedirectedToAnotherOrigin) {
  FakeServer elsewhere;
  elsewhere.on("POST", "/take", {Reply::ok("taken")});
  elsewhere.on_get("/take", {Reply::ok("taken")});
  FakeServer server;
  server.on("POST", "/here", {Reply::ok("here")});
  // The same port under another host name is another origin too.
  const std::string other_host = "http://localhost:" + std::to_string(server.port()) + "/here";
  struct Case {
    const char* name;
    bool body;
    int status;
    std::string location;
    int answered;
    std::string answer;
  };
  const Case cases[] = {
      {"307 elsewhere", true, 307, elsewhere.url("/take"), 307, ""},
      {"308 elsewhere", true, 308, elsewhere.url("/take"), 308, ""},
      {"302 elsewhere", true, 302, elsewhere.url("/take"), 302, ""},
      {"307 to another host name", true, 307, other_host, 307, ""},
      {"307 within the origin", true, 307, "/here", 200, "here"},
      {"no body: followed elsewhere", false, 302, elsewhere.url("/take"), 200, "taken"},
  };
  Client client = infra::http::http_client();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("POST", "/start", {Reply::status_only(c.status).with_header("Location", c.location)});
    server.on_get("/start", {Reply::status_only(c.status).with_header("Location", c.location)});
    auto r = c.body ? client.post_form(server.url("/start"), {{"code", "secret-code"}}, DOC)
                    : client.get(server.url("/start"), DOC);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->status, c.answered);
    EXPECT_EQ(r->body, c.answer);
  }
  const auto seen = elsewhere.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  for (const auto& request : server.requests())
    if (request.path == "/here") EXPECT_EQ(request.body, "code=secret-code");
}

TEST(HttpClient, ReusesConnectionsWithinOneClientOnly) {
  FakeServer server;
  server.on_get("/a", {Reply::ok("1")});
  Client first = infra::http::http_client();
  ASSERT_TRUE(first.get(server.url("/a"), DOC));
  ASSERT_TRUE(first.get(server.url("/a"), DOC));
  Client second = infra::http::http_client();
  ASSERT_TRUE(second.get(server.url("/a"), DOC));
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].remote_port, seen[1].remote_port);
  EXPECT_NE(seen[0].remote_port, seen[2].remote_port);
}

// One client reuses its handle from request to request: nothing a request sets may reach the
// next one, whether that is a GET after a GET or a GET after another method.
TEST(HttpClient, ARequestCarriesNothingOfTheOneBefore) {
  FakeServer server;
  // Later than the first request's time-out and stall limit, which are in turn far longer than
  // the fake takes to answer it on a loaded machine.
  Reply slow = Reply::ok("late");
  slow.delay = std::chrono::milliseconds(3500);
  server.on_get("/slow", {slow});
  server.on_get("/doc", {Reply::ok("doc")});
  server.on("POST", "/json", {Reply::ok("{}")});
  // No time-out of its own, so a request's own one is all there is to carry over.
  Client client = Client::create({}).value();

  Request quick{.url = server.url("/doc"),
                .headers = {{"X-Once", "1"}},
                .timeout = std::chrono::milliseconds(2000),
                .stall_timeout = std::chrono::milliseconds(2000)};
  ASSERT_TRUE(client.send(quick, DOC));
  // No header, no time-out and no stall limit of the first: the slow answer comes after both.
  auto late = client.send(Request{.url = server.url("/slow")}, DOC);
  ASSERT_TRUE(late) << late.error().message;
  EXPECT_EQ(late->body, "late");
  ASSERT_TRUE(client.post_json(server.url("/json"), R"({"a":1})", DOC));
  auto after_post = client.get(server.url("/doc"), DOC);
  ASSERT_TRUE(after_post) << after_post.error();
  EXPECT_EQ(after_post->body, "doc");

  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].header("X-Once"), "1");
  EXPECT_EQ(seen[1].header("X-Once"), "");
  EXPECT_EQ(seen[3].method, "GET");
  EXPECT_EQ(seen[3].body, "");
  EXPECT_EQ(seen[3].header("Content-Type"), "");
  for (const auto& request : seen) EXPECT_EQ(request.remote_port, seen[0].remote_port);
}

// Two threads each leave a handle with its open connection; each then gets its own back, even
// the one that left it first.
TEST(HttpClient, AThreadGetsBackTheHandleItUsedLast) {
  FakeServer server;
  std::atomic<bool> first_returned{false};
  server.on("GET", "/first", [&](const fakes::RecordedRequest&) {
    server.wait_for_peak_in_flight(2, std::chrono::seconds(10));
    return Reply::ok("1");
  });
  server.on("GET", "/second", [&](const fakes::RecordedRequest&) {
    server.wait_for_peak_in_flight(2, std::chrono::seconds(10));
    while (!first_returned) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Reply::ok("2");
  });
  server.on_get("/again", {Reply::ok("3")});
  Client client = infra::http::http_client();

  std::thread second([&] { ASSERT_TRUE(client.get(server.url("/second"), DOC)); });
  ASSERT_TRUE(client.get(server.url("/first"), DOC));
  first_returned = true;
  second.join();
  // The handle left last is the other thread's; this one's own is older.
  ASSERT_TRUE(client.get(server.url("/again"), DOC));

  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 3u);
  const auto port_of = [&](const std::string& path) {
    for (const auto& r : seen)
      if (r.path == path) return r.remote_port;
    return 0;
  };
  EXPECT_NE(port_of("/first"), port_of("/second"));
  EXPECT_EQ(port_of("/again"), port_of("/first"));
}

TEST(HttpClient, StreamDeliversHeadBeforeBodyInChunks) {
  FakeServer server;
  Reply big = Reply::ok(std::string(200'000, 'z'));
  big.chunk_size = 10'000;
  server.on_get("/big", {big});
  CollectingSink sink;
  auto head = infra::http::http_client().stream(Request{.url = server.url("/big")}, sink);
  ASSERT_TRUE(head) << head.error().message;
  EXPECT_EQ(sink.status_at_first_chunk, 200);
  EXPECT_EQ(sink.body.size(), 200'000u);
  EXPECT_EQ(head->content_length, 200'000u);
}

TEST(HttpClient, FailuresAreClassified) {
  FakeServer server;
  const std::string body(1000, 'a');
  server.on_get("/drop", {Reply::dropped()});
  server.on_get("/short", {Reply::short_body(body, 100)});
  server.on_get("/reset", {Reply::reset(body, 100)});
  server.on_get("/stall", {Reply::stalled(body, 0)});
  Reply slow = Reply::ok("late");
  slow.delay = std::chrono::seconds(30);
  server.on_get("/slow", {slow});
  Client client = infra::http::http_client();
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  // The windows that must end the stalled transfer are far longer than the fake takes to send
  // the head on a loaded machine, which each case with a head depends on.
  struct Case {
    const char* name;
    Request request;
    FailureKind kind;
    bool head;  // whether the 200 head had arrived
  };
  const Case cases[] = {
      {"closed before any response", {.url = server.url("/drop")}, FailureKind::interrupted, false},
      {"closed short of the Content-Length",
       {.url = server.url("/short")},
       FailureKind::interrupted,
       true},
      {"reset mid-body", {.url = server.url("/reset")}, FailureKind::interrupted, true},
      {"nothing received for the stall limit",
       {.url = server.url("/stall"), .timeout = seconds(20), .stall_timeout = seconds(2)},
       FailureKind::interrupted,
       true},
      // The total time-out is the client's verdict, whether the body had begun or not.
      {"total time-out mid-body",
       {.url = server.url("/stall"), .timeout = seconds(2), .stall_timeout = seconds(30)},
       FailureKind::transport,
       true},
      {"total time-out before the head",
       {.url = server.url("/slow"), .timeout = milliseconds(200)},
       FailureKind::transport,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CollectingSink sink;
    auto r = client.stream(c.request, sink);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, c.kind);
    EXPECT_FALSE(r.error().message.empty());
    ASSERT_EQ(r.error().head.has_value(), c.head);
    if (c.head) {
      EXPECT_EQ(r.error().head->status, 200);
      EXPECT_LE(sink.body.size(), 100u);
    }
  }
}

TEST(HttpClient, CancelFlagAbortsTransfer) {
  FakeServer server;
  Reply slow = Reply::ok("late");
  slow.delay = std::chrono::seconds(30);
  server.on_get("/slow", {slow});
  std::atomic<bool> cancel{true};
  CollectingSink sink;
  auto r = infra::http::http_client().stream(Request{.url = server.url("/slow"), .cancel = &cancel},
                                             sink);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, FailureKind::cancelled);
}

TEST(HttpClient, SinkRefusalStopsTransfer) {
  struct Refusing final : infra::http::BodySink {
    int chunks = 0;
    std::expected<void, std::string> on_chunk(std::span<const char>) override {
      ++chunks;
      return std::unexpected("disk full");
    }
  } sink;
  FakeServer server;
  Reply big = Reply::ok(std::string(500'000, 'q'));
  big.chunk_size = 16'384;
  server.on_get("/big", {big});
  auto r = infra::http::http_client().stream(Request{.url = server.url("/big")}, sink);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, FailureKind::sink);
  EXPECT_EQ(r.error().message, "disk full");
  EXPECT_EQ(sink.chunks, 1);
}

// Every answer held whole has the bound of its kind: a body of exactly the bound is kept, one
// byte more is refused as it arrives (at once when the length says so) with a message naming
// the answer and the bound, and a failed status's body is kept in part.
TEST(HttpClient, AnAnswerHeldWholeStopsAtTheBoundOfItsKind) {
  using infra::body_bounds::Whole;
  struct Case {
    Whole kind;
    std::uint64_t bound;
    const char* bound_text;
  };
  const Case cases[] = {
      {Whole::document, 64 * fakes::MiB, "64 МиБ"},
      {Whole::picture, 8 * fakes::MiB, "8 МиБ"},
      {Whole::sign_in, 1 * fakes::MiB, "1 МиБ"},
      {Whole::account_profile, 1 * fakes::MiB, "1 МиБ"},
      {Whole::player_profile, 1 * fakes::MiB, "1 МиБ"},
      {Whole::page_answer, 16 * fakes::MiB, "16 МиБ"},
      {Whole::release_manifest, 1 * fakes::MiB, "1 МиБ"},
      {Whole::agent_jar, 16 * fakes::MiB, "16 МиБ"},
  };
  FakeServer server;
  const Client client = Client::plain();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound_text);
    EXPECT_EQ(infra::body_bounds::max_bytes(c.kind), c.bound);
    server.on_get("/at", {Reply::generated(c.bound, Reply::Length::unknown)});
    auto at = client.send(Request{.url = server.url("/at")}, c.kind);
    ASSERT_TRUE(at) << at.error().message;
    EXPECT_EQ(at->body.size(), c.bound);

    server.on_get("/past", {Reply::generated(c.bound + 1, Reply::Length::unknown)});
    server.on_get("/announced", {Reply::generated(c.bound + 1, Reply::Length::announced)});
    for (const char* path : {"/past", "/announced"}) {
      SCOPED_TRACE(path);
      auto past = client.send(Request{.url = server.url(path)}, c.kind);
      ASSERT_FALSE(past);
      EXPECT_EQ(past.error().kind, FailureKind::sink);
      EXPECT_EQ(past.error().message,
                "Ответ " + server.url(path) + " больше " + std::string(c.bound_text));
      ASSERT_TRUE(past.error().head);
      EXPECT_EQ(past.error().head->status, 200);
    }
  }
  auto named = client.get(server.url("/past"), Whole::sign_in);
  ASSERT_FALSE(named);
  EXPECT_EQ(named.error(), "Ответ " + server.url("/past") + " больше 1 МиБ");
  auto own_words =
      client.send(Request{.url = server.url("/past")}, Whole::sign_in, "Ответ Xbox Live");
  ASSERT_FALSE(own_words);
  EXPECT_EQ(own_words.error().message, "Ответ Xbox Live больше 1 МиБ");
}

// A failed answer's page is read only as far as its message keeps it: the client hangs up there,
// and the answer is still the status with that part of its page, whatever the length said.
TEST(HttpClient, AFailedAnswerIsReadOnlyAsFarAsItsMessageKeeps) {
  const std::uint64_t kept = infra::http::StatusBody::LIMIT;
  // What the connection's buffers may hold beyond what the client read when it hung up.
  const std::uint64_t socket_buffers = 64 * fakes::MiB;
  const Client client = Client::plain();
  for (const auto length : {Reply::Length::announced, Reply::Length::unknown}) {
    SCOPED_TRACE(length == Reply::Length::announced ? "announced" : "unknown length");
    FakeServer server;
    Reply failed = Reply::generated(2 * fakes::GiB, length, "no such page");
    failed.status = 404;
    server.on_get("/failed", {failed});
    auto status = client.send(Request{.url = server.url("/failed")}, DOC);
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_EQ(status->status, 404);
    EXPECT_EQ(status->body.size(), kept);
    EXPECT_TRUE(status->body.starts_with("no such page"));
    ASSERT_TRUE(server.wait_for_idle(std::chrono::seconds(60)));
    EXPECT_LT(server.generated_bytes_sent(), kept + socket_buffers);
  }
}

// The announced length is a promise, not bytes: it is reserved only as far as bytes come.
TEST(HttpClient, ALengthThatIsNotKeptReservesNoMoreThanTheBytesThatCame) {
  FakeServer server;
  Reply lying = Reply::generated(64 * fakes::MiB, Reply::Length::announced, "{\"a\":1}");
  lying.ending = Reply::Ending::short_body;
  lying.sent_bytes = 16;
  server.on_get("/lying", {lying});
  server.on_get("/honest", {Reply::generated(3 * fakes::MiB, Reply::Length::announced, "{")});
  const Client client = Client::plain();

  infra::http::BoundedBody cut(DOC);
  auto broken = client.stream(Request{.url = server.url("/lying")}, cut);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind, FailureKind::interrupted);
  const std::string taken = cut.take_bytes();
  EXPECT_EQ(taken.size(), 16u);
  EXPECT_LE(taken.capacity(), 64u * 1024) << "reserved for 16 bytes received";

  infra::http::BoundedBody whole(DOC);
  ASSERT_TRUE(client.stream(Request{.url = server.url("/honest")}, whole));
  EXPECT_EQ(whole.take_bytes().size(), 3 * fakes::MiB);
}

TEST(HttpClient, BuildersLoadWorkingFolderEnvWithoutOverriding) {
  fakes::TempDir dir;
  env::reset_for_tests();
  fakes::write_file(dir / ".env",
                    "DISCORD_APPLICATION_ID=from-file\nDISCORD_RPC_SMALL_IMAGE_KEY=from-file\n");
  std::filesystem::create_directories(dir / "deeper");
  fakes::WorkingFolder restore;
  ASSERT_EQ(chdir((dir / "deeper").c_str()), 0);
  unsetenv("DISCORD_APPLICATION_ID");
  setenv("DISCORD_RPC_SMALL_IMAGE_KEY", "from-environment", 1);
  (void)infra::http::http_client();
  EXPECT_EQ(env::get("DISCORD_APPLICATION_ID"), "from-file");
  EXPECT_EQ(env::get("DISCORD_RPC_SMALL_IMAGE_KEY"), "from-environment");
  unsetenv("DISCORD_RPC_SMALL_IMAGE_KEY");
  env::reset_for_tests();
}

}  // namespace
