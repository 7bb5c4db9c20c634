/*
 * Checks the HTTP requests that the page makes through the shell. fetch takes JSON arguments,
 * tests the address against the scope, sends the request through the given client and answers with
 * status, headers and a Base64 body. The tests run against a local fake server, whose record of
 * requests also shows what was not sent. Error texts are compared closely, because the page
 * decides by them whether to retry.
 */
#include "shell/http_plugin.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_server.hpp"
#include "fakes/peak_memory.hpp"
#include "infra/bounded_body.hpp"

namespace {

using nlohmann::json;
namespace hp = shell::http_plugin;

const std::vector<std::string> SCOPE = {"http://127.0.0.1:*/**"};

TEST(ShellHttpPlugin, PerformsTheRequestAndAnswersInBase64) {
  fakes::FakeServer server;
  // The reply repeats the body and the token header, so the answer proves that both reached the
  // server.
  server.on("POST", "/api/echo", [](const fakes::RecordedRequest& r) {
    return fakes::Reply::ok("got " + r.body).with_header("X-Seen", r.header("x-token"));
  });
  const auto client = infra::http::Client::plain();
  // Headers travel as a list of name and value pairs. The explicit json::array calls are needed:
  // plain braces around two strings would be read as an object with one key.
  const json args = {{"request",
                      {{"url", server.url("/api/echo")},
                       {"method", "POST"},
                       {"headers", json::array({json::array({"X-Token", "t1"})})},
                       {"body", hp::base64_encode("{\"a\":1}")}}}};
  auto answer = hp::fetch(args, SCOPE, client);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["status"], 200);
  EXPECT_EQ((*answer)["statusText"], "OK");
  EXPECT_EQ(hp::base64_decode((*answer)["body"].get<std::string>()), "got {\"a\":1}");
  bool seen = false;
  // The header sent as X-Seen comes back in lower case. The loop searches the list, as the server
  // may add headers of its own.
  for (const auto& h : (*answer)["headers"]) seen = seen || (h[0] == "x-seen" && h[1] == "t1");
  EXPECT_TRUE(seen) << answer->dump();
}

TEST(ShellHttpPlugin, RefusesWithoutSendingWhatTheScopeDoesNotAllow) {
  fakes::FakeServer server;
  const auto client = infra::http::Client::plain();
  // The server really listens at this address, so a request that slipped through would show in its
  // record.
  const std::string outside = "http://localhost:" + std::to_string(server.port()) + "/x";
  auto refused = hp::fetch({{"request", {{"url", outside}}}}, SCOPE, client);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "url not allowed on the configured scope: " + outside);
  // From here on the address is in scope or not a string at all, so each refusal has its own
  // cause: the method, a body that is not Base64, or the type of the url.
  EXPECT_FALSE(
      hp::fetch({{"request", {{"url", server.url("/x")}, {"method", "TRACE"}}}}, SCOPE, client));
  EXPECT_FALSE(hp::fetch({{"request", {{"url", server.url("/x")}, {"body", "not base64!"}}}}, SCOPE,
                         client));
  EXPECT_FALSE(hp::fetch({{"request", {{"url", 42}}}}, SCOPE, client));
  EXPECT_TRUE(server.requests().empty());
}

// The page retries a failed transport by its message; a refusal of the scope must not read so.
TEST(ShellHttpPlugin, TransportFailuresReadAsErrorsSendingTheRequest) {
  const auto client = infra::http::Client::plain();
  // A server is started only to learn a port that was free, then destroyed. Nothing listens there
  // afterwards, so the connection is refused.
  int closed_port = 0;
  {
    fakes::FakeServer gone;
    closed_port = gone.port();
  }
  const std::string refused_url = "http://127.0.0.1:" + std::to_string(closed_port) + "/me";
  auto refused = hp::fetch({{"request", {{"url", refused_url}}}}, SCOPE, client);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("error sending request for url (" + refused_url + "): "))
      << refused.error();

  fakes::FakeServer stalled;
  fakes::Reply late = fakes::Reply::ok("{}");
  // Far longer than the 200 ms the request allows, so the timeout always comes first.
  late.delay = std::chrono::milliseconds(5000);
  stalled.on_get("/me", {late});
  auto timed_out =
      hp::fetch({{"request", {{"url", stalled.url("/me")}, {"timeoutMs", 200u}}}}, SCOPE, client);
  ASSERT_FALSE(timed_out);
  EXPECT_TRUE(timed_out.error().starts_with("error sending request for url ("));
  EXPECT_NE(timed_out.error().find("timed out"), std::string::npos) << timed_out.error();

  auto outside = hp::fetch({{"request", {{"url", "http://localhost:1/x"}}}}, SCOPE, client);
  ASSERT_FALSE(outside);
  EXPECT_FALSE(outside.error().starts_with("error sending request"));
}

// The page's answer is held whole, then once more in Base64: a body of gigabytes, sent with no
// length, is broken off as it arrives at the bound of the page's answers, in words that the
// page does not retry; a failed status's body of gigabytes reaches the page in part.
TEST(ShellHttpPlugin, AnAnswerPastItsBoundIsRefusedAsItArrives) {
  fakes::FakeServer server;
  server.on_get("/api/huge",
                {fakes::Reply::generated(2 * fakes::GiB, fakes::Reply::Length::unknown, "{")});
  fakes::Reply failed = fakes::Reply::generated(2 * fakes::GiB, fakes::Reply::Length::unknown);
  failed.status = 500;
  server.on_get("/api/failed", {failed});
  const auto client = infra::http::Client::plain();
  {
    // Created just before the request, so that growth covers this request and not the setup. The
    // block ends its life before the second measurement starts.
    const fakes::PeakMemory peak;
    auto refused = hp::fetch({{"request", {{"url", server.url("/api/huge")}}}}, SCOPE, client);
    RecordProperty("peak_mib", std::to_string(peak.growth() / fakes::MiB));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Ответ " + server.url("/api/huge") + " больше 16 МиБ");
    EXPECT_LT(peak.growth(), fakes::FLAT_MEMORY);
  }
  const fakes::PeakMemory peak;
  auto answered = hp::fetch({{"request", {{"url", server.url("/api/failed")}}}}, SCOPE, client);
  ASSERT_TRUE(answered) << answered.error();
  EXPECT_EQ((*answered)["status"], 500);
  // A failed status is still an answer, so its body is cut at the limit instead of refused. It is
  // decoded before measuring, because Base64 is about a third longer than the bytes it carries.
  EXPECT_EQ(hp::base64_decode((*answered)["body"].get<std::string>())->size(),
            infra::http::StatusBody::LIMIT);
  EXPECT_LT(peak.growth(), fakes::FLAT_MEMORY);
}

TEST(ShellHttpPlugin, Base64RoundTrips) {
  // Lengths 0 to 3 cover each case of padding. The last text needs its explicit length of 3, since
  // it starts with a NUL and would otherwise be empty.
  for (const std::string& text :
       std::vector<std::string>{"", "a", "ab", "abc", std::string("\0\xff\x10", 3)}) {
    EXPECT_EQ(hp::base64_decode(hp::base64_encode(text)), text);
  }
  // Four bytes make one full group of three plus a single byte, which is padded with two equals
  // signs. Input whose length is not a multiple of four, such as "abc", is refused.
  EXPECT_EQ(hp::base64_encode("abcd"), "YWJjZA==");
  EXPECT_FALSE(hp::base64_decode("abc"));
}

}  // namespace
