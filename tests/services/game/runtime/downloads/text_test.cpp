/*
 * Checks the download of whole text documents: retries, size cap, checksums, cancelling, the
 * lookup of a remote SHA-1, and the hashing of local files. Tests script the server's replies,
 * which are served in order with the last one repeating, then compare the result, the request
 * count and the delays gathered in waits. Two series of delays appear, both doubling: from 1000 ms
 * after a failed request and from 800 ms after a checksum mismatch.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"

namespace downloads_test {
namespace {

using fakes::Reply;

class DownloadText : public DownloadFixture {
 protected:
  std::expected<std::string, std::string> text(
      const std::string& path, unsigned attempts = 6,
      std::chrono::milliseconds stall = std::chrono::seconds(60)) {
    return dl::download_text_with_retries(client, server.url(path), attempts,
                                          recording_waits(stall));
  }
  // Takes the path of the artifact itself; the function under test appends ".sha1", which is the
  // path the tests register.
  std::optional<std::string> remote_sha1(const std::string& artifact) {
    return dl::try_fetch_remote_sha1(client, server.url(artifact), recording_waits());
  }
};

TEST_F(DownloadText, ReturnsTheBodyAfterRetriedStatuses) {
  server.on_get("/manifest.json",
                {Reply::status_only(503, "busy"), Reply::status_only(429), Reply::ok("{\"v\":1}")});
  auto r = text("/manifest.json");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "{\"v\":1}");
  // One delay per failed attempt, 503 then 429, and none after the success.
  EXPECT_EQ(waits, ms_list({1000, 2000}));
}

TEST_F(DownloadText, FailuresCarryTheirMessage) {
  server.on_get("/gone", {Reply::status_only(404, "missing")});
  auto gone = text("/gone");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "HTTP 404 Not Found для " + server.url("/gone") + ": missing");
  // A 404 is tried again until the six attempts are used up. There are five delays, since nothing
  // is waited for after the last attempt.
  EXPECT_EQ(server.count("GET", "/gone"), 6u);
  EXPECT_EQ(waits, ms_list({1000, 2000, 4000, 8000, 16000}));

  // A 401 is final at the first answer, unlike the 404 above.
  server.on_get("/denied", {Reply::status_only(401, "who")});
  auto denied = text("/denied");
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error(), "HTTP 401 Unauthorized для " + server.url("/denied") + ": who");
  EXPECT_EQ(server.count("GET", "/denied"), 1u);

  server.on_get("/drop", {Reply::dropped()});
  // A single attempt is enough here, as only the message is checked. A connection dropped before
  // any answer is reported as a request error, while the body cut short below is reported as a
  // read error and is still retried.
  auto dropped = text("/drop", 1);
  ASSERT_FALSE(dropped);
  EXPECT_TRUE(dropped.error().starts_with("Ошибка запроса " + server.url("/drop") + ": "))
      << dropped.error();

  server.on_get("/short", {Reply::short_body("{\"long\": true}", 3)});
  auto cut = text("/short", 2);
  ASSERT_FALSE(cut);
  EXPECT_TRUE(cut.error().starts_with("Ошибка чтения ответа: ")) << cut.error();
  EXPECT_EQ(server.count("GET", "/short"), 2u);
}

TEST_F(DownloadText, ADocumentThatBreaksOffIsFetchedAgain) {
  const std::string document = "{\"id\": \"1.20.1\", \"libraries\": []}";
  // The three replies break after 10 bytes in different ways: an early end, a reset, and silence.
  // The silent one ends only through the stall limit, so this test passes STALL_TO_SEE in place of
  // the 60 second default.
  const Reply broken[] = {Reply::short_body(document, 10), Reply::reset(document, 10),
                          Reply::stalled(document, 10)};
  server.on_get("/1.20.1.json", {broken[0], broken[1], broken[2], Reply::ok(document)});
  auto r = text("/1.20.1.json", 6, STALL_TO_SEE);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, document);
  EXPECT_EQ(server.count("GET", "/1.20.1.json"), 4u);
  EXPECT_EQ(waits, ms_list({1000, 2000, 4000}));
}

TEST_F(DownloadText, RetryAfterOfA429Or503IsWaitedUpToAMinute) {
  server.on_get("/manifest.json",
                {Reply::status_only(503).with_header("Retry-After", "12"),
                 Reply::status_only(429).with_header("Retry-After", "900"), Reply::ok("{}")});
  auto r = text("/manifest.json");
  ASSERT_TRUE(r) << r.error();
  // The header replaces the usual 1000 and 2000 ms: 12 seconds are taken as given, and 900 are cut
  // to 60.
  EXPECT_EQ(waits, ms_list({12000, 60000}));
}

TEST_F(DownloadText, ADocumentPastTheCapFailsAtOnce) {
  const std::uint64_t cap = dl::MAX_TEXT_BYTES;
  // A declared length past the cap is refused before the body is read.
  server.on_get("/sized", {Reply::short_body(std::string(cap + 1, 'j'), 16)});
  // No length is announced here, so the cap is noticed only once more than 64 MiB have arrived.
  // One byte over is the smallest excess that must be refused.
  Reply unsized = Reply::ok(std::string(cap + 1, 'j'));
  unsized.chunked = true;
  unsized.chunk_size = 1 << 20;
  server.on_get("/unsized", {unsized});
  for (const char* path : {"/sized", "/unsized"}) {
    SCOPED_TRACE(path);
    auto r = text(path);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Документ " + server.url(path) + " больше 64 МиБ");
    // Being too large is final. If the announced length were ignored, "/sized" would instead look
    // like a body cut short and be fetched again.
    EXPECT_EQ(server.count("GET", path), 1u);
  }
  EXPECT_TRUE(waits.empty());
}

TEST_F(DownloadText, AChecksummedDocumentIsRetriedUntilItMatches) {
  const std::string good = R"({"objects": {}})";
  const std::string good_sha1 = "a05dfaf283d4712ce6a1425b63b1717296f51801";
  // The first reply is complete as far as HTTP can tell, so only the checksum shows that it is
  // wrong.
  server.on_get("/index.json", {Reply::ok("truncat"), Reply::ok(good)});
  auto healed =
      dl::download_text_checked(client, server.url("/index.json"), good_sha1, 6, recording_waits());
  ASSERT_TRUE(healed) << healed.error();
  EXPECT_EQ(*healed, good);
  EXPECT_EQ(waits, ms_list({800}));

  // Drops the 800 ms of the first half, so the list below belongs to the second document alone.
  waits.clear();
  server.on_get("/bad.json", {Reply::ok("{}")});
  auto bad =
      dl::download_text_checked(client, server.url("/bad.json"), good_sha1, 6, recording_waits());
  ASSERT_FALSE(bad);
  // The sum reported as received is that of the body "{}", which lets a reader compare what came
  // with what was expected.
  EXPECT_EQ(bad.error(), "SHA1 не совпал для " + server.url("/bad.json") + " (ожидалось " +
                             good_sha1 + ", получено bf21a9e8fbc5a3846fb05b4fa0859e0917b2202f)");
  EXPECT_EQ(server.count("GET", "/bad.json"), 6u);
  EXPECT_EQ(waits, ms_list({800, 1600, 3200, 6400, 12800}));
}

TEST_F(DownloadText, CancelledBeforeAnyRequest) {
  services::game::runtime::cancel_running_jobs();
  auto r = text("/manifest.json");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Загрузка отменена пользователем");
  // The flag is looked at before the first attempt, so no request goes out.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadText, ACancelWhileTheAnswerIsAwaitedEndsItWithTheCancelMessage) {
  // This flag is handed to the call directly. The server raises it on receiving the request and
  // then delays its answer by 500 ms, so the cancel arrives while the client is waiting.
  std::atomic<bool> abandoned{false};
  server.on("GET", "/index.json", [&](const fakes::RecordedRequest&) {
    abandoned.store(true);
    Reply late = Reply::ok("{}");
    late.delay = 500ms;
    return late;
  });
  auto r = dl::download_text_checked(client, server.url("/index.json"), std::nullopt, 6,
                                     recording_waits(), abandoned);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Загрузка отменена пользователем");
  // A cancel must not pass for a failed request: there is no second attempt and no delay.
  EXPECT_EQ(server.count("GET", "/index.json"), 1u);
  EXPECT_TRUE(waits.empty());
}

TEST_F(DownloadText, RemoteSha1Forms) {
  const std::string sum = "A94A8FE5CCB19BA61C4C0873D391E987982FBBD3";
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> expected;
  };
  // The sum comes back in lower case, and blanks outside ASCII are trimmed too. In the last case
  // "é" takes two bytes in UTF-8, so cutting the text at 40 bytes would split it; the answer must
  // be no sum, not a broken string.
  const Case cases[] = {
      {"sum and file name", sum + "  lib-1.0.jar\n", "a94a8fe5ccb19ba61c4c0873d391e987982fbbd3"},
      {"unicode blanks around", "\u3000\n" + sum + "\u00a0",
       "a94a8fe5ccb19ba61c4c0873d391e987982fbbd3"},
      {"39 characters", sum.substr(0, 39), std::nullopt},
      {"character cut by the 40th byte", sum.substr(0, 39) + "é", std::nullopt},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a path of its own, so one case's reply cannot serve another.
    const std::string artifact = "/lib" + std::to_string(i++) + ".jar";
    server.on_get(artifact + ".sha1", {Reply::ok(c.text)});
    EXPECT_EQ(remote_sha1(artifact), c.expected);
  }
  // A malformed sum counts as an answer and is not fetched again.
  EXPECT_TRUE(waits.empty());
}

TEST_F(DownloadText, MissingSha1CostsTwoRequestsAndOneWait) {
  server.on_get("/lib.jar.sha1", {Reply::status_only(404)});
  EXPECT_EQ(remote_sha1("/lib.jar"), std::nullopt);
  // Two attempts instead of the six used for documents, so an artifact without a published sum
  // costs little time.
  EXPECT_EQ(server.count("GET", "/lib.jar.sha1"), 2u);
  EXPECT_EQ(waits, ms_list({1000}));
}

TEST(Sha1OfFile, StreamsTheWholeFile) {
  fakes::TempDir dir;
  fakes::write_file(dir / "abc", "abc");
  // The sums for "abc" and for a million "a" are the well-known SHA-1 test vectors, so they do not
  // depend on the code under test.
  EXPECT_EQ(dl::sha1_hex_of_file(dir / "abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // A million "a" spans several read blocks.
  fakes::write_file(dir / "million", std::string(1'000'000, 'a'));
  EXPECT_EQ(dl::sha1_hex_of_file(dir / "million"), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  // A file that cannot be opened gives an error with its path and the system's reason, not the sum
  // of empty input.
  auto missing = dl::sha1_hex_of_file(dir / "none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Не удалось прочитать файл '" + (dir / "none").string() +
                                 "' для SHA1: No such file or directory");
}

}  // namespace
}  // namespace downloads_test
