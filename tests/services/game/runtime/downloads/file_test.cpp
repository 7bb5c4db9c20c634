/*
 * Runs the checked file download against a loopback server and pins down which answers are tried
 * again, after which waits, with what error text, and what remains on disk. A typical test scripts
 * the replies of a path, runs one download, then compares the result with the requests the server
 * counted, the recorded waits and the files in the scratch folder. The replies of a path are used
 * in order and the last one repeats, so a single bad reply serves all six attempts. Waits and
 * events pile up over a whole test, so loops clear them between cases. Two schedules recur: failed
 * statuses and broken connections wait 1000 ms and double, while size or digest mismatches start
 * at 800 ms.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "fakes/peak_memory.hpp"
#include "fakes/tiny_device.hpp"
#include "fixture.hpp"
#include "infra/bounded_body.hpp"
#include "infra/sha1.hpp"
#include "infra/temp_file.hpp"
#include "infra/text.hpp"
#include "services/game/runtime/downloads/task_group.hpp"

namespace downloads_test {
namespace {

using fakes::Reply;

std::string sha1_of(const std::string& text) {
  infra::sha1::Hasher h;
  h.update(text);
  return h.finish_hex();
}

// Gives 0 for a file that cannot be examined. Comparing inodes tells a file that was left in place
// from one replaced by a copy with the same bytes, which reading the content cannot show.
ino_t inode_of(const std::filesystem::path& p) {
  struct ::stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The cast to unsigned char matters because toupper is undefined for negative values other than
// EOF. Tests pass digests through this to show that the checksum comparison ignores letter case.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class DownloadFile : public DownloadFixture {
 protected:
  // Gives the number of bytes downloaded, or the message of the last failure. It reports to the
  // fixture's shared progress, whose total is 0, and its waits are recorded, so six failing
  // attempts take no real waiting time.
  std::expected<std::uint64_t, std::string> fetch(const std::string& path,
                                                  std::optional<std::string> sha1 = std::nullopt,
                                                  unsigned attempts = 6) {
    return dl::download_file_checked(
        client, dl::FileDownload{server.url(path), target(), std::move(sha1), attempts}, progress,
        recording_waits());
  }
  // The libs folder does not exist when a test starts. The download has to create it, and tests
  // that plant a file there or open the folder do so themselves first.
  std::filesystem::path target() const { return dir / "libs/x-1.0.jar"; }
  // Serves `body` in 16 KiB pieces, with its length or chunked without one; gives the path.
  std::string serve_in_pieces(const std::string& body, bool chunked) {
    Reply reply = Reply::ok(body);
    reply.chunked = chunked;
    reply.chunk_size = 16 * 1024;
    // Each mode has its own path, so the server's request count for one mode is not mixed with the
    // other's.
    const std::string path = chunked ? "/chunked.jar" : "/sized.jar";
    server.on_get(path, {reply});
    return path;
  }

  // 70,003 bytes, enough to arrive in several pieces. The different ending makes a cut or
  // misordered copy compare unequal.
  const std::string body = std::string(70'000, 'b') + "end";
};

TEST_F(DownloadFile, StreamsVerifiesAndReportsTheFile) {
  server.on_get("/x.jar", {Reply::ok(body)});
  auto r = fetch("/x.jar", upper(sha1_of(body)));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, body.size());
  EXPECT_EQ(fakes::read_file(target()), body);
  // The listing covers regular files at any depth, so this also shows that the temporary file was
  // renamed and not left beside the result.
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"libs/x-1.0.jar"});
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().version_id, "1.20.1");
  EXPECT_EQ(events.back().downloaded, body.size());
  EXPECT_EQ(events.back().total, body.size()) << "a total of 0 reports the file's Content-Length";
  EXPECT_FLOAT_EQ(events.back().percent, 100.0f);
  EXPECT_TRUE(waits.empty());
}

// The result counts downloaded bytes, not the size of the file, so a file that is kept gives 0. No
// reply is scripted, and the empty request list proves the answer came from disk alone.
TEST_F(DownloadFile, PresentFileThatVerifiesIsKeptWithoutRequest) {
  fakes::write_file(target(), "cached");
  auto r = fetch("/x.jar", upper(sha1_of("cached")));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, 0u);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(events.empty());

  // Without a checksum any non-empty content is kept.
  fakes::write_file(target(), "anything");
  ASSERT_EQ(fetch("/x.jar"), 0u);
  EXPECT_TRUE(server.requests().empty());
}

// An empty file is not accepted as present even when no checksum is given, and a non-empty one is
// replaced when its digest differs. Each of the two fetches costs one request, hence the count of
// 2.
TEST_F(DownloadFile, PresentFileThatIsEmptyOrWrongIsFetchedAgain) {
  server.on_get("/x.jar", {Reply::ok(body)});
  fakes::write_file(target(), "");
  ASSERT_EQ(fetch("/x.jar"), body.size());
  EXPECT_EQ(fakes::read_file(target()), body);

  fakes::write_file(target(), "stale");
  ASSERT_EQ(fetch("/x.jar", sha1_of(body)), body.size());
  EXPECT_EQ(fakes::read_file(target()), body);
  EXPECT_EQ(server.count("GET", "/x.jar"), 2u);
}

TEST_F(DownloadFile, StatusesRetriedOrFailedAtOnce) {
  struct Case {
    int status;
    bool retried;
  };
  // The class of the status does not decide alone: 404, 408 and 429 are tried again like the 5xx
  // answers, while 400, 401, 403 and 410 end the download after one request.
  const Case cases[] = {{404, true}, {408, true},  {429, true},  {500, true},  {503, true},
                        {599, true}, {400, false}, {401, false}, {403, false}, {410, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const std::string path = "/s" + std::to_string(c.status);
    // A retried status moves on to the good second reply and succeeds. For the others that reply
    // must stay unused, which the count of 1 shows.
    server.on_get(path, {Reply::status_only(c.status, "nope"), Reply::ok(body)});
    waits.clear();
    // Without this, the file saved by the previous case would be accepted as present, since no
    // checksum is given, and the server would not be asked at all.
    std::filesystem::remove(target());
    auto r = fetch(path);
    EXPECT_EQ(server.count("GET", path), c.retried ? 2u : 1u);
    if (c.retried) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(waits, ms_list({1000}));
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), "HTTP " + infra::http::status_text(c.status) + " для " +
                               server.url(path) + ": nope");
      EXPECT_TRUE(waits.empty());
      EXPECT_FALSE(std::filesystem::exists(target()));
    }
  }
  EXPECT_TRUE(files_in(dir.path()).empty()) << "the last case failed and left nothing";
}

// Spells the whole message out literally, where the table test above builds it with status_text
// and would follow a change in that function.
TEST_F(DownloadFile, ForbiddenFailsAfterOneRequest) {
  server.on_get("/x.jar", {Reply::status_only(403, "denied")});
  auto r = fetch("/x.jar");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "HTTP 403 Forbidden для " + server.url("/x.jar") + ": denied");
  EXPECT_EQ(server.count("GET", "/x.jar"), 1u);
}

// The error quotes "gone" and not "first", so the message comes from the last attempt. Six
// attempts have five waits between them, doubling from 1000 ms to 16000 ms; there is no wait after
// the final failure.
TEST_F(DownloadFile, NotFoundTriesSixTimesWithGrowingWaits) {
  server.on_get("/x.jar", {Reply::status_only(404, "first"), Reply::status_only(404, "gone")});
  auto r = fetch("/x.jar");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "HTTP 404 Not Found для " + server.url("/x.jar") + ": gone");
  EXPECT_EQ(server.count("GET", "/x.jar"), 6u);
  EXPECT_EQ(waits, ms_list({1000, 2000, 4000, 8000, 16000}));
  EXPECT_TRUE(files_in(dir.path()).empty());
}

// A wrong digest is treated as a damaged transfer and uses up all attempts, with waits doubling
// from 800 ms to 12800 ms. The message repeats the expected digest in the caller's letter case and
// gives the received one as computed.
TEST_F(DownloadFile, ChecksumMismatchIsRetriedThenFails) {
  server.on_get("/x.jar", {Reply::ok("wrong bytes")});
  const std::string expected = upper(sha1_of(body));
  auto r = fetch("/x.jar", expected);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "SHA1 не совпал для " + target().string() + " (ожидалось " + expected +
                           ", получено " + sha1_of("wrong bytes") + ")");
  EXPECT_EQ(server.count("GET", "/x.jar"), 6u);
  EXPECT_EQ(waits, ms_list({800, 1600, 3200, 6400, 12800}));
  EXPECT_TRUE(files_in(dir.path()).empty());
}

TEST_F(DownloadFile, ABodyPastTheDeclaredSizeIsAMismatch) {
  // 1 MiB against a declared 141 bytes. The message says only that more was received, not how
  // much, and it is the same whether the server announced the length or sent chunks without one.
  const std::string huge(1 << 20, 'h');
  for (const bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "no length given" : "Content-Length given");
    waits.clear();
    const std::string path = serve_in_pieces(huge, chunked);
    dl::FileDownload file{server.url(path), target(), std::nullopt};
    file.declared_size = 141;
    auto r = dl::download_file_checked(client, file, progress, recording_waits());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Размер не совпал для " + target().string() +
                             " (ожидалось 141 байт, получено больше)");
    EXPECT_EQ(server.count("GET", path), 6u);
    EXPECT_EQ(waits, ms_list({800, 1600, 3200, 6400, 12800}));
    EXPECT_TRUE(files_in(dir.path()).empty());
  }

  // A body of exactly the declared size is fine, and a mismatch heals on a good answer.
  server.on_get("/x.jar", {Reply::ok(huge), Reply::ok(body)});
  waits.clear();
  // The first reply is 1 MiB where 70,003 bytes are declared, so it counts as a mismatch and costs
  // one 800 ms wait. The second has exactly the declared size and the right digest.
  dl::FileDownload file{server.url("/x.jar"), target(), sha1_of(body)};
  file.declared_size = body.size();
  auto r = dl::download_file_checked(client, file, progress, recording_waits());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(fakes::read_file(target()), body);
  EXPECT_EQ(waits, ms_list({800}));
}

// Passing the bound is final, unlike passing a declared size: one request is made and the download
// fails, with or without a Content-Length.
TEST_F(DownloadFile, AFileWithoutADeclaredSizeStopsAtItsBound) {
  const std::string huge(1 << 20, 'h');
  for (const bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "no length given" : "Content-Length given");
    const std::string path = serve_in_pieces(huge, chunked);
    dl::FileDownload file{server.url(path), target(), std::nullopt};
    file.size_bound = 64 * 1024;
    auto r = dl::download_file_checked(client, file, progress, recording_waits());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Файл " + target().string() + " больше 64 КиБ");
    EXPECT_EQ(server.count("GET", path), 1u);
    EXPECT_TRUE(files_in(dir.path()).empty());
  }

  // A body of exactly the bound is kept.
  server.on_get("/x.jar", {Reply::ok(std::string(64 * 1024, 'x'))});
  // 65,536 bytes under a bound of 65,536: the limit is inclusive, and one byte more would be
  // refused.
  dl::FileDownload file{server.url("/x.jar"), target(), std::nullopt};
  file.size_bound = 64 * 1024;
  auto r = dl::download_file_checked(client, file, progress, recording_waits());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(std::filesystem::file_size(target()), 64u * 1024);
}

TEST_F(DownloadFile, ADeclaredSizePastTheBoundIsRefusedBeforeAnyRequest) {
  // A body that matches its declaration and digest, one byte past a small bound; and a version
  // document's library that declares 400 GB under the bound of a game file.
  const std::string past(64 * 1024 + 1, 'p');
  server.on_get("/past.jar", {Reply::ok(past)});
  // Generated bytes are counted by the server as they are sent, so a request that slipped through
  // would show in the byte count as well as in the request count.
  server.on_get("/huge.jar", {Reply::generated(8 << 20)});
  const struct {
    const char* path;
    std::uint64_t declared;
    std::uint64_t bound;
    std::string refusal;
  } cases[] = {
      {"/past.jar", past.size(), 64 * 1024, " больше 64 КиБ (заявлено 65537 байт)"},
      {"/huge.jar", 400'000'000'000, dl::MAX_GAME_FILE_BYTES,
       " больше 512 МиБ (заявлено 400000000000 байт)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The digest matches the body served at /past.jar, so the refusal there can only come from the
    // declared size of 65,537 against the bound of 65,536.
    dl::FileDownload file{server.url(c.path), target(), sha1_of(past)};
    file.declared_size = c.declared;
    file.size_bound = c.bound;
    auto r = dl::download_file_checked(client, file, progress, recording_waits());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Файл " + target().string() + c.refusal);
    EXPECT_EQ(server.count("GET", c.path), 0u);
    EXPECT_EQ(server.generated_bytes_sent(), 0u);
    // Even the destination folder is not created, so the size check comes before any work on disk.
    EXPECT_FALSE(std::filesystem::exists(target().parent_path()));
  }
  // At the bound, the declared size holds.
  server.on_get("/at.jar", {Reply::ok(past)});
  // The same 65,537 bytes pass once the bound is 65,537 too, which shows that the declared size is
  // refused only when it is greater than the bound.
  dl::FileDownload file{server.url("/at.jar"), target(), sha1_of(past)};
  file.declared_size = past.size();
  file.size_bound = past.size();
  auto r = dl::download_file_checked(client, file, progress, recording_waits());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(std::filesystem::file_size(target()), past.size());
}

TEST_F(DownloadFile, TemporaryFilesOfDeadProcessesAreSweptBeforeADownload) {
  // Produces a process id that belongs to no running process. The child leaves with _exit so that
  // it does not run the exit handlers or flush the buffers it inherited from the test program.
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  // The child has to be reaped here. Until then it remains as a zombie and its id still names a
  // process.
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const auto beside = [&](const std::string& name) { return target().parent_path() / name; };
  // Of the five planted names only this one may vanish: it belongs to the file being fetched and
  // its process is gone. The others each miss one condition: a living parent process, this
  // process, another file's stem, and a suffix that is no process id.
  const std::string killed = "x-1.0.part-" + std::to_string(dead) + "-1765800000000000000";
  const std::string live = "x-1.0.part-" + std::to_string(::getppid()) + "-1";
  const std::string own = "x-1.0.part-" + std::to_string(::getpid()) + "-2";
  const std::string other_file = "y-1.0.part-" + std::to_string(dead) + "-3";
  for (const std::string& name : {killed, live, own, other_file, std::string("x-1.0.part-notes")})
    fakes::write_file(beside(name), "partial");

  server.on_get("/x.jar", {Reply::ok(body)});
  ASSERT_TRUE(fetch("/x.jar", sha1_of(body)));
  // The listing is sorted by name, and process ids sort as text.
  std::vector<std::string> kept{"libs/x-1.0.jar", "libs/" + live, "libs/" + own,
                                "libs/x-1.0.part-notes", "libs/" + other_file};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(files_in(dir.path()), kept);
}

// One bad copy costs one wait of 800 ms, and the next attempt starts from nothing: the saved file
// holds the second body alone.
TEST_F(DownloadFile, ChecksumMismatchThenGoodCopy) {
  server.on_get("/x.jar", {Reply::ok("wrong bytes"), Reply::ok(body)});
  auto r = fetch("/x.jar", sha1_of(body));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(fakes::read_file(target()), body);
  EXPECT_EQ(waits, ms_list({800}));
}

TEST_F(DownloadFile, DroppedConnectionIsRetriedAndReportedAtTheEnd) {
  server.on_get("/flaky", {Reply::dropped(), Reply::ok(body)});
  ASSERT_EQ(fetch("/flaky"), body.size());
  EXPECT_EQ(waits, ms_list({1000}));

  std::filesystem::remove(target());
  waits.clear();
  // The single dropped reply repeats for both attempts, so the download fails after one wait. The
  // test checks only the start of the message, as the rest describes the connection failure in the
  // client's words.
  server.on_get("/down", {Reply::dropped()});
  auto r = fetch("/down", std::nullopt, 2);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Ошибка загрузки " + server.url("/down") + ": ")) << r.error();
  EXPECT_EQ(waits, ms_list({1000}));
  EXPECT_TRUE(files_in(dir.path()).empty());
}

TEST_F(DownloadFile, ABodyThatBreaksOffIsFetchedAgainAndCountedOnce) {
  struct Case {
    const char* name;
    Reply broken;
  };
  // Three ways to lose a body after 30,000 of its 70,003 bytes. All must lead to the same outcome:
  // one wait of 1000 ms and a complete second attempt.
  const Case cases[] = {
      {"closed short of its Content-Length", Reply::short_body(body, 30'000)},
      {"connection reset mid-body", Reply::reset(body, 30'000)},
      {"nothing received for the stall limit", Reply::stalled(body, 30'000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(target());
    waits.clear();
    events.clear();
    // The position in the array gives the paths /0.jar to /2.jar. The subtraction works only
    // because the loop takes each case by reference; a copy would not lie inside the array.
    const std::string path = "/" + std::to_string(&c - cases) + ".jar";
    server.on_get(path, {c.broken, Reply::ok(body)});
    // One operation that expects exactly this file.
    dl::DownloadProgress shared{"1.20.1", body.size(), recording_emit(), 0, 0ms};
    // The shortened stall limit is for the third case, where the connection stays open but silent
    // and would otherwise hold the test for the fixture's default of a minute.
    auto r = dl::download_file_checked(client,
                                       dl::FileDownload{server.url(path), target(), sha1_of(body)},
                                       shared, recording_waits(STALL_TO_SEE));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(fakes::read_file(target()), body);
    EXPECT_EQ(server.count("GET", path), 2u);
    EXPECT_EQ(waits, ms_list({1000}));
    EXPECT_EQ(shared.counted(), body.size()) << "the broken attempt's bytes are taken back";
    ASSERT_FALSE(events.empty());
    for (const auto& e : events) EXPECT_LE(e.percent, 100.0f);
    EXPECT_EQ(events.back().downloaded, body.size());
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"libs/x-1.0.jar"});
  }
}

TEST_F(DownloadFile, ABodyThatKeepsBreakingOffFailsAsAReadError) {
  server.on_get("/x.jar", {Reply::reset(body, 30'000)});
  auto r = fetch("/x.jar", std::nullopt, 2);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Ошибка чтения потока: ")) << r.error();
  EXPECT_EQ(server.count("GET", "/x.jar"), 2u);
  // Both attempts received part of the body, yet the counter is back at 0: a failed attempt takes
  // back what it added, also when no later attempt succeeds.
  EXPECT_EQ(progress.counted(), 0u);
  EXPECT_TRUE(files_in(dir.path()).empty());

  // The client's total time-out ends the file at once: another attempt would take as long.
  waits.clear();
  // Long enough for the head and the first bytes on a loaded machine.
  auto impatient = infra::http::Client::create({.total_timeout = 2s}).value();
  // The good second reply must stay unused. If the time-out were tried again, the download would
  // succeed and the count would be 2.
  server.on_get("/slow.jar", {Reply::stalled(body, 30'000), Reply::ok(body)});
  dl::Waits patient = recording_waits();
  patient.stall = 30s;  // the time-out, not the stall limit, ends this one
  auto timed_out = dl::download_file_checked(
      impatient, dl::FileDownload{server.url("/slow.jar"), target(), std::nullopt}, progress,
      patient);
  ASSERT_FALSE(timed_out);
  EXPECT_TRUE(timed_out.error().starts_with("Ошибка чтения потока: ")) << timed_out.error();
  EXPECT_EQ(server.count("GET", "/slow.jar"), 1u);
  EXPECT_TRUE(waits.empty());
  EXPECT_TRUE(files_in(dir.path()).empty());
}

TEST_F(DownloadFile, RetryAfterOfA429Or503IsWaitedUpToAMinute) {
  // Each answer shows one rule for the header. 7 seconds is followed as given, 86400 is cut to 60
  // seconds, "later" is no number and falls back to the schedule, and a 500 has its header
  // ignored. The fallback depends on the attempt number, so the third and fourth waits are 4000
  // and 8000 ms instead of starting at 1000.
  server.on_get("/busy.jar",
                {Reply::status_only(429).with_header("Retry-After", "7"),
                 Reply::status_only(503).with_header("Retry-After", "86400"),
                 Reply::status_only(503).with_header("Retry-After", "later"),
                 Reply::status_only(500).with_header("Retry-After", "7"), Reply::ok(body)});
  auto r = fetch("/busy.jar");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(fakes::read_file(target()), body);
  // What the server asked, capped; then the usual schedule where it asks nothing usable.
  EXPECT_EQ(waits, ms_list({7000, 60000, 4000, 8000}));
}

// An error page of gigabytes is read, on every attempt, only as far as the message keeps it:
// the status still decides the retry and makes the message, which quotes a short excerpt, for a
// file as for a document.
TEST_F(DownloadFile, AnEndlessErrorPageIsReadOnlyAsFarAsTheMessageKeeps) {
  const std::uint64_t kept = infra::http::StatusBody::LIMIT;
  // What the connection's buffers may hold beyond what the client read when it hung up.
  const std::uint64_t socket_buffers = 64 * fakes::MiB;
  Reply busy = Reply::generated(2 * fakes::GiB, Reply::Length::unknown, "busy");
  busy.status = 503;
  server.on_get("/x.jar", {busy});
  server.on_get("/x.json", {busy});
  // Generic because the two downloads succeed with different types, bytes for a file and text for
  // a document. Only the error matters here, and an unexpected success turns into a text that
  // fails the comparison.
  const auto error_of = [](const auto& r) { return r ? std::string("no failure") : r.error(); };
  struct Case {
    const char* path;
    std::function<std::string()> failure;
  };
  const Case cases[] = {
      {"/x.jar", [&] { return error_of(fetch("/x.jar", std::nullopt, 2)); }},
      {"/x.json",
       [&] {
         return error_of(
             dl::download_text_with_retries(client, server.url("/x.json"), 2, recording_waits()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    waits.clear();
    // The server's byte counter runs on over both cases, so each case measures its own share as a
    // difference.
    const std::uint64_t sent_before = server.generated_bytes_sent();
    const std::string error = c.failure();
    // The excerpt is filled to its limit: the 4 characters of "busy", then filler up to
    // MAX_EXCERPT_CHARS, then the ellipsis that marks the cut.
    EXPECT_EQ(error, "HTTP 503 Service Unavailable для " + server.url(c.path) + ": busy" +
                         std::string(infra::text::MAX_EXCERPT_CHARS - 4, 'x') + "…")
        << error.substr(0, 200);
    EXPECT_EQ(server.count("GET", c.path), 2u);
    EXPECT_EQ(waits, ms_list({1000}));
    // The server may still be sending when the client has already returned. Its counter is final
    // only once it is idle, so the comparison below has to come after this.
    ASSERT_TRUE(server.wait_for_idle(std::chrono::seconds(60)));
    // Doubled because two attempts were made. Each may cost what the message keeps plus what the
    // socket buffers took in, far below the 2 GiB offered.
    EXPECT_LT(server.generated_bytes_sent() - sent_before, 2 * (kept + socket_buffers));
  }
  EXPECT_TRUE(files_in(dir.path()).empty());
}

// The status still makes the message when the error page itself cannot be read to its end. The
// received fragment is not quoted; a fixed placeholder stands in its place.
TEST_F(DownloadFile, StatusWithUnreadableBody) {
  Reply broken = Reply::short_body("partial error page", 4);
  broken.status = 500;
  server.on_get("/x.jar", {broken});
  auto r = fetch("/x.jar", std::nullopt, 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "HTTP 500 Internal Server Error для " + server.url("/x.jar") +
                           ": <тело ответа недоступно>");
}

TEST_F(DownloadFile, CancelMidDownloadLeavesNothingAndStopsLaterDownloads) {
  // 400,000 bytes in pieces of 16,384 make 25 pieces with 5 ms between them, so the transfer is
  // still running when the first progress event triggers the cancel.
  Reply slow = Reply::ok(std::string(400'000, 'c'));
  slow.chunk_size = 16'384;
  slow.chunk_delay = 5ms;
  server.on_get("/big", {slow});
  // The cancel comes from inside the progress callback, and an interval of 0 lets the first piece
  // trigger it. This makes the moment of the cancel certain without a second thread.
  dl::DownloadProgress cancelling{
      "v", 0, [](const auto&) { services::game::runtime::cancel_running_jobs(); }, 0, 0ms};
  auto r = dl::download_file_checked(client, {server.url("/big"), target(), std::nullopt, 6},
                                     cancelling, recording_waits());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Загрузка отменена пользователем");
  EXPECT_TRUE(files_in(dir.path()).empty());
  EXPECT_TRUE(waits.empty());

  // The cancel stays in force for the job. A later download within it fails with the same message
  // before sending a request, so the count stays at 1.
  auto again = fetch("/big");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Загрузка отменена пользователем");
  EXPECT_EQ(server.count("GET", "/big"), 1u);
}

// A server that asks for a minute before another attempt: the cancel of the job, pressed while
// the download waits, ends the wait at once, for a file as for a document, and nothing more is
// asked.
TEST_F(DownloadFile, ACancelEndsTheWaitBeforeAnotherAttemptAtOnce) {
  // Calls the download without recording_waits, so the real wait is used; a recorded one returns
  // at once and there would be nothing to interrupt. Both callables have the same std::function
  // type because the list in the loop below needs pairs of one type.
  const std::function<std::string()> file = [&] {
    auto r = dl::download_file_checked(client, {server.url("/busy.jar"), target()}, progress);
    return r ? std::string("downloaded") : r.error();
  };
  const std::function<std::string()> text = [&] {
    auto r = dl::download_text_with_retries(client, server.url("/busy.json"), 6);
    return r ? std::string("downloaded") : r.error();
  };
  for (const auto& [path, download] : {std::pair{"/busy.jar", file}, {"/busy.json", text}}) {
    SCOPED_TRACE(path);
    server.on_get(path,
                  {Reply::status_only(429).with_header("Retry-After", "60"), Reply::ok(body)});
    // The download runs on a thread of its own under a named job, which lets the cancel below
    // reach it by that name while this thread watches the server.
    auto answer = std::async(std::launch::async, [&download] {
      const services::game::runtime::DownloadJob job("busy-download");
      const services::game::runtime::WorkingFor working(job.ref());
      return download();
    });
    const auto asked = std::chrono::steady_clock::now() + 60s;
    // The first request shows that the download is under way before the cancel is given. The
    // deadline turns a request that never comes into a failure instead of an endless loop.
    while (server.count("GET", path) == 0 && std::chrono::steady_clock::now() < asked)
      std::this_thread::sleep_for(10ms);
    ASSERT_EQ(server.count("GET", path), 1u);
    services::game::runtime::cancel_running_jobs_of("busy-download");
    // Well short of the minute the wait would last.
    ASSERT_EQ(answer.wait_for(30s), std::future_status::ready) << "the wait went on";
    EXPECT_EQ(answer.get(), "Загрузка отменена пользователем");
    // The good reply scripted second is never asked for, so the cancel ended the download and did
    // not merely shorten its wait.
    EXPECT_EQ(server.count("GET", path), 1u);
  }
  EXPECT_TRUE(files_in(dir.path()).empty());
}

// A chunked answer has no Content-Length, so neither a total nor a percentage can be known. Both
// stay at 0 in every event, the last one included, while the byte count still grows.
TEST_F(DownloadFile, UnknownLengthReportsZeroTotal) {
  Reply chunked = Reply::ok(body);
  chunked.chunked = true;
  chunked.chunk_size = 8192;
  server.on_get("/x.jar", {chunked});
  ASSERT_EQ(fetch("/x.jar"), body.size());
  ASSERT_GT(events.size(), 1u);
  for (const auto& e : events) {
    EXPECT_EQ(e.total, 0u);
    EXPECT_EQ(e.percent, 0.0f);
  }
  EXPECT_EQ(events.back().downloaded, body.size());
}

TEST_F(DownloadFile, FolderThatCannotBeMadeFailsBeforeAnyRequest) {
  // A regular file takes the name of the folder, so creating the folder must fail. The empty
  // request list shows that the folder is prepared before the server is asked.
  fakes::write_file(dir / "libs", "a file where the folder should be");
  auto r = fetch("/x.jar");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Не удалось создать папку: ")) << r.error();
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadFile, TemporaryFileKeepsTheOrderOfSmallAndLargePieces) {
  // Small pieces are gathered, large ones go straight out: in order either way.
  const std::string pieces[] = {std::string(10'000, 'a'), std::string(300'000, 'b'),
                                std::string(16'384, 'c'), std::string(250'000, 'd'), "end"};
  // The temporary file is used directly here, without the download that would otherwise create
  // this folder.
  std::filesystem::create_directories(target().parent_path());
  auto temp = infra::TempFile::create_beside(target());
  ASSERT_TRUE(temp) << temp.error();
  std::string all;
  for (const std::string& piece : pieces) {
    ASSERT_TRUE(temp->write(piece));
    all += piece;
  }
  // The last piece joins what is still gathered, after it.
  ASSERT_TRUE(temp->write_last(std::string("tail")));
  all += "tail";
  // Data still gathered in memory must reach the file before it takes its final name, so closing
  // comes first and its result is checked.
  ASSERT_TRUE(temp->close());
  ASSERT_TRUE(temp->rename_to(target()));
  EXPECT_EQ(fakes::read_file(target()), all);
}

// The last extension gives way to ".part-" and the process id, while a name without one gets it
// appended. The "1.0" in the stem is kept. The id is what lets the sweep tell the files of dead
// processes from those of living ones.
TEST_F(DownloadFile, TemporaryNameSitsBesideTheDestination) {
  const std::string pid = std::to_string(::getpid());
  EXPECT_TRUE(
      infra::temp_path_for("/g/x-1.0.jar").string().starts_with("/g/x-1.0.part-" + pid + "-"));
  EXPECT_TRUE(infra::temp_path_for("/g/noext").string().starts_with("/g/noext.part-" + pid + "-"));
}

TEST_F(DownloadFile, ParallelDownloadsShareOneCounterAndTotal) {
  const int files = 8;
  for (int i = 0; i < files; ++i) server.on_get("/f" + std::to_string(i), {Reply::ok(body)});
  // 8 files of 70,003 bytes make 560,024. The shared progress is given this sum, so a percentage
  // describes the whole set and not one file.
  const std::uint64_t total = files * body.size();
  dl::DownloadProgress shared{"1.20.1", total, recording_emit(), 0, 0ms};
  {
    dl::TaskGroup group(3);
    // Each task copies i, since the loop changes it while tasks run. The rest is taken by
    // reference and outlives them, because the group is waited for inside this block.
    for (int i = 0; i < files; ++i)
      group.spawn([&, i]() -> std::expected<void, std::string> {
        auto r = dl::download_file_checked(client,
                                           {server.url("/f" + std::to_string(i)),
                                            dir / ("f" + std::to_string(i)), sha1_of(body), 6},
                                           shared, recording_waits());
        if (!r) return std::unexpected(r.error());
        return {};
      });
    ASSERT_TRUE(group.wait());
  }
  EXPECT_EQ(shared.counted(), total);
  ASSERT_FALSE(events.empty());
  // Several tasks report to one counter, yet the figures must never step back. This holds only if
  // counting and reporting keep the same order across threads.
  for (std::size_t i = 1; i < events.size(); ++i)
    EXPECT_GE(events[i].downloaded, events[i - 1].downloaded);
  EXPECT_EQ(events.back().downloaded, total);
  EXPECT_EQ(events.back().total, total);
  EXPECT_FLOAT_EQ(events.back().percent, 100.0f);
}

TEST_F(DownloadFile, FileThatAppearsDuringTheDownloadStandsOnlyWhenItVerifies) {
  struct Case {
    std::string planted;
    bool stands;
    bool by_folder;  // the caller holds the folder open; the attempt goes by name within it
  };
  std::filesystem::create_directories(target().parent_path());
  // O_PATH gives a descriptor that only marks the folder as a starting point for names. It stays
  // owned here for the whole loop, and the download merely borrows its number.
  const infra::UniqueFd folder(
      ::open(target().parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder);
  for (const Case& c :
       {Case{body, true, false}, Case{"a stale copy", false, false}, Case{body, true, true},
        Case{"a stale copy", false, true}, Case{"", false, true}}) {
    SCOPED_TRACE(c.planted.size());
    SCOPED_TRACE(c.by_folder);
    std::filesystem::remove(target());
    // Another download finishes the same file while this one is under way (or, planting
    // nothing, none does).
    ino_t planted_inode = 0;
    // The handler runs after the download has decided to fetch and before it has a body, so the
    // planted file appears exactly in between.
    server.on("GET", "/x.jar", [&](const fakes::RecordedRequest&) {
      if (!c.planted.empty()) {
        fakes::write_file(target(), c.planted);
        planted_inode = inode_of(target());
      }
      return Reply::ok(body);
    });
    dl::FileDownload file{server.url("/x.jar"), target(), sha1_of(body)};
    // True in each case, as the target was removed at the top of the loop. The file planted later
    // has to be noticed all the same.
    file.seen_absent = true;
    if (c.by_folder) file.folder = folder.get();
    auto r = dl::download_file_checked(client, file, progress, recording_waits());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, body.size());
    EXPECT_EQ(fakes::read_file(target()), body);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"libs/x-1.0.jar"});
    // In the cases with the right bytes the content is the same whichever copy won, so only the
    // inode tells. When nothing is planted, planted_inode stays 0, which differs from the inode of
    // the downloaded file.
    EXPECT_EQ(inode_of(target()) == planted_inode, c.stands);
  }
}

TEST_F(DownloadFile, SameDestinationFetchedTwiceAtOnce) {
  Reply slow = Reply::ok(body);
  // 70,003 bytes in pieces of 8,192 make 9 pieces with 2 ms between them, which gives the two
  // downloads time to overlap.
  slow.chunk_size = 8192;
  slow.chunk_delay = 2ms;
  server.on_get("/x.jar", {slow});
  // Atomic because both tasks may add to it at once. Two successes, one file and no leftovers mean
  // that the tasks did not disturb each other's temporary files.
  std::atomic<int> ok{0};
  {
    dl::TaskGroup group(2);
    for (int i = 0; i < 2; ++i)
      group.spawn([&]() -> std::expected<void, std::string> {
        auto r =
            dl::download_file_checked(client, {server.url("/x.jar"), target(), sha1_of(body), 6},
                                      progress, recording_waits());
        if (!r) return std::unexpected(r.error());
        ++ok;
        return {};
      });
    ASSERT_TRUE(group.wait());
  }
  EXPECT_EQ(ok.load(), 2);
  EXPECT_EQ(fakes::read_file(target()), body);
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"libs/x-1.0.jar"});
}

TEST_F(DownloadFile, AFullDeviceFailsTheWriteAndLeavesNothing) {
  fakes::TinyDevice device(dir / "tiny");
  if (!device.mounted) GTEST_SKIP() << "no right to mount a tmpfs here";
  const std::string large(300'000, 'f');

  auto temp = infra::TempFile::create_beside(device.path / "direct.bin");
  ASSERT_TRUE(temp) << temp.error();
  auto written = temp->write(std::span<const char>(large.data(), large.size()));
  // Written data may be held back before it goes to the device, so the full device can show up in
  // the write or only on closing. Either must give the system's text for ENOSPC.
  if (written) written = temp->close();
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), infra::system_text(ENOSPC));
  // Takes the partial file away by hand, so that the empty listing checked below speaks for the
  // downloads alone and the device has its room back.
  temp->remove();

  // A body written as it comes, and one (a client jar's size) written on a thread of its own.
  for (const std::size_t size : {std::size_t{300'000}, std::size_t{16 * 1024 * 1024}}) {
    SCOPED_TRACE(size);
    server.on_get("/big.jar", {Reply::ok(std::string(size, 'f'))});
    // A single attempt, so the error is that of the first failed write. The same message is
    // expected from both ways of writing, and in both the partial file must be gone.
    auto r = dl::download_file_checked(
        client, dl::FileDownload{server.url("/big.jar"), device.path / "big.jar", std::nullopt, 1},
        progress, recording_waits());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Ошибка записи: " + infra::system_text(ENOSPC));
    EXPECT_TRUE(files_in(device.path).empty());
  }
}

}  // namespace
}  // namespace downloads_test
