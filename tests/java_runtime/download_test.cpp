/*
 * Drives download_java_file against a local fake server and checks the file left on disk, the
 * messages and the delays between attempts. The fixture's fetch passes a sleeper that records each
 * delay in `waits` and returns at once, so backoffs of many seconds take no time. The server hands
 * out its replies in order, one for each request, and goes on giving the last one. The bounds test
 * also records the file system calls of a download, from which largest_file_under works out how
 * big a file ever grew.
 */
#include "java_runtime/download.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

#include "fakes/command_job.hpp"
#include "fakes/fake_server.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/traced_file_changes.hpp"
#include "java_runtime/client.hpp"
#include "java_runtime/runtime_server.hpp"

namespace {

namespace fs = std::filesystem;
using namespace java_runtime;
using fakes::Reply;
using runtime_tests::sha1_of;

// Listing errors go into `ec` and are dropped, so a folder that does not exist gives the same
// empty set as an empty one.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename());
  return names;
}

// The most bytes any file under `folder` held at any moment, from the writes that reached it.
std::uint64_t largest_file_under(const std::vector<fakes::FileChange>& changes,
                                 const fs::path& folder) {
  // The trailing slash keeps out siblings whose names merely start the same: "/t/runtime/" does
  // not match "/t/runtime-old/x".
  const std::string prefix = folder.string() + "/";
  std::map<std::string, std::uint64_t> sizes;
  std::uint64_t largest = 0;
  for (const auto& c : changes) {
    // A failed call changed nothing on the disk, so it is left out.
    if (c.result < 0 || !c.path.starts_with(prefix)) continue;
    if (c.call == "open" || c.call == "openat" || c.call == "creat") {
      // An opened file is counted from zero again. `largest` keeps the earlier peak, so a later
      // attempt that starts over cannot hide how far the one before it got.
      sizes[c.path] = 0;
    } else if (c.call.starts_with("write") || c.call.starts_with("pwrite")) {
      // Adds what the call returned, not what was asked for, so a short write counts for the bytes
      // it really wrote. Two writes of 4096 bring the file to 8192.
      largest = std::max(largest, sizes[c.path] += static_cast<std::uint64_t>(c.result));
    } else if (c.call.starts_with("rename")) {
      // The size moves to the new name with the file, and the old name starts afresh if it is used
      // again.
      sizes[c.to] = sizes[c.path];
      sizes.erase(c.path);
    } else if (c.call.starts_with("unlink")) {
      sizes.erase(c.path);
    }
  }
  return largest;
}

// `waits` collects the delays of every fetch in a test, so a test that fetches more than once must
// clear it or expect the sum.
class JavaFileDownload : public ::testing::Test {
 protected:
  std::expected<void, std::string> fetch(std::string sha1, std::uint64_t size) {
    return download_java_file(client,
                              {"lib/libjli.so", server.url("/f"), target, std::move(sha1), size},
                              [this](std::chrono::milliseconds d) { waits.push_back(d.count()); });
  }

  const std::string body = std::string(50003, 'j');
  fakes::TempDir dir;
  fakes::FakeServer server;
  infra::http::Client client = http_client();
  // Built from `dir`, which therefore has to be declared first: members are initialised in the
  // order of their declaration.
  fs::path target = dir / "lib" / "libjli.so";
  std::vector<long long> waits;
};

TEST(JavaFileDownloadNames, OldTempPathAndDelays) {
  // The suffix replaces the last extension: "libjli.dylib" becomes "libjli.download". "java" has
  // no extension, and a leading dot does not start one, so ".hidden" keeps its whole name.
  EXPECT_EQ(old_temp_path("rt/bin/java"), fs::path("rt/bin/java.download"));
  EXPECT_EQ(old_temp_path("rt/lib/libjli.dylib"), fs::path("rt/lib/libjli.download"));
  EXPECT_EQ(old_temp_path("rt/.hidden"), fs::path("rt/.hidden.download"));
  std::vector<long long> delays;
  // The delay doubles from one second and stops growing at 32: the sixth and the seventh are both
  // 32000 ms.
  for (unsigned n = 1; n <= 7; ++n) delays.push_back(retry_delay(n).count());
  EXPECT_EQ(delays, (std::vector<long long>{1000, 2000, 4000, 8000, 16000, 32000, 32000}));
}

TEST_F(JavaFileDownload, ThreeFailuresThenSuccess) {
  // The parent folder is made by the test, because the download does not create it.
  fs::create_directories(target.parent_path());
  fakes::write_file(target, "stale");
  server.on_get("/f", {Reply::status_only(500), Reply::short_body(body, 100),
                       Reply::status_only(429), Reply::ok(body)});
  testing::internal::CaptureStderr();
  auto r = fetch(sha1_of(body), body.size());
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(fakes::read_file(target), body);
  EXPECT_EQ(names_in(target.parent_path()), std::set<std::string>{"libjli.so"});
  // One delay follows each of the three failures, and none follows the success.
  EXPECT_EQ(waits, (std::vector<long long>{1000, 2000, 4000}));
  EXPECT_EQ(log,
            "[Java] Повтор 1/6 для lib/libjli.so через 1000ms\n"
            "[Java] Повтор 2/6 для lib/libjli.so через 2000ms\n"
            "[Java] Повтор 3/6 для lib/libjli.so через 4000ms\n");
  EXPECT_EQ(server.requests().front().header("User-Agent"), "Quarnel/1.0");
}

TEST_F(JavaFileDownload, SixFailuresGiveTheLastMessageAndLeaveNothing) {
  fs::create_directories(target.parent_path());
  fakes::write_file(target, "stale");
  // The last reply differs from the others, so the message shows which attempt it came from.
  server.on_get("/f", {Reply::status_only(503), Reply::status_only(503), Reply::status_only(503),
                       Reply::status_only(503), Reply::status_only(503), Reply::status_only(404)});
  testing::internal::CaptureStderr();
  auto r = fetch(sha1_of(body), body.size());
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Ошибка загрузки lib/libjli.so: 404 Not Found");
  EXPECT_EQ(server.count("GET", "/f"), 6u);
  // Six attempts have five gaps between them; there is no delay after the last failure.
  EXPECT_EQ(waits, (std::vector<long long>{1000, 2000, 4000, 8000, 16000}));
  // The stale file was cleared by the first attempt, and no attempt left a file.
  EXPECT_EQ(names_in(target.parent_path()), std::set<std::string>{});
}

// The user cancels while the request waits for its answer: the download ends with the cancel
// whatever then arrives, a whole matching body or an empty file that brings no chunk at all, and
// nothing takes the target's place.
TEST_F(JavaFileDownload, ACancelWhileTheAnswerIsAwaitedEndsIt) {
  fs::create_directories(target.parent_path());
  for (const std::string& sent : {body, std::string()}) {
    SCOPED_TRACE(sent.size());
    const fakes::CommandJob job;  // a cancel holds for its job until that ends
    // The cancel is made from the server's handler, so it falls after the request was sent and
    // before its answer. The two-second delay of the reply keeps that gap open.
    server.on("GET", "/f", [&](const fakes::RecordedRequest&) {
      services::game::runtime::cancel_running_jobs();
      Reply late = Reply::ok(sent);
      late.delay = std::chrono::seconds(2);
      return late;
    });
    auto r = fetch(sha1_of(sent), sent.size());
    EXPECT_EQ(r ? "downloaded" : r.error(), "Загрузка отменена пользователем");
    // A cancel is not a failed attempt: no delay was asked for, and the count below shows one
    // request for each of the two bodies.
    EXPECT_TRUE(waits.empty());
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_EQ(server.count("GET", "/f"), 2u);
}

TEST_F(JavaFileDownload, ChecksOfSizeAndSha1) {
  fs::create_directories(target.parent_path());
  server.on_get("/f", {Reply::ok(body)});
  testing::internal::CaptureStderr();

  // One byte more than the body has: 50004 declared, 50003 received.
  auto size = fetch(sha1_of(body), body.size() + 1);
  ASSERT_FALSE(size);
  EXPECT_EQ(size.error(),
            "Размер файла lib/libjli.so не совпадает (ожидалось 50004, получено 50003)");

  // The size is right here, so the attempt gets past that check and fails on the digest.
  auto sha = fetch(std::string(40, 'a'), body.size());
  ASSERT_FALSE(sha);
  EXPECT_EQ(sha.error(), "SHA1 не совпадает для lib/libjli.so");
  EXPECT_EQ(names_in(target.parent_path()), std::set<std::string>{});
  testing::internal::GetCapturedStderr();

  std::string upper = sha1_of(body);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The two refused fetches above left their delays here; cleared, the list shows that the next
  // one succeeds at its first attempt.
  waits.clear();
  ASSERT_TRUE(fetch(upper, 0));  // size 0: unchecked; the SHA-1 ignores letter case
  EXPECT_TRUE(waits.empty());
  EXPECT_EQ(fakes::read_file(target), body);
}

TEST_F(JavaFileDownload, ADeclaredSizePastTheBoundIsRefusedBeforeAnyRequest) {
  fs::create_directories(target.parent_path());
  server.on_get("/f", {Reply::generated(8 << 20)});
  // The bound is 536870912 bytes, and the declared number alone exceeds it. No request is sent,
  // and no retry follows, as another attempt could not change the declaration.
  auto r = fetch(sha1_of(body), 400'000'000'000);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Файл lib/libjli.so больше 512 МиБ (заявлено 400000000000 байт)");
  EXPECT_EQ(server.count("GET", "/f"), 0u);
  EXPECT_TRUE(waits.empty());
  EXPECT_EQ(names_in(target.parent_path()), std::set<std::string>{});
}

TEST_F(JavaFileDownload, ATargetFolderIsReplacedByTheFile) {
  // The target's own path is a folder that is not empty, so clearing the way takes a recursive
  // removal.
  fs::create_directories(target / "junk");
  server.on_get("/f", {Reply::ok(body)});
  ASSERT_TRUE(fetch("", body.size()));
  EXPECT_TRUE(fs::is_regular_file(target));
}

TEST_F(JavaFileDownload, AnUnwritableFolderFailsToCreateTheTemporaryFile) {
  server.on_get("/f", {Reply::ok(body)});
  testing::internal::CaptureStderr();
  auto r = fetch("", 0);  // the parent folder does not exist
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(r);
  // Only the start is compared; the reason that follows the colon is left open.
  EXPECT_TRUE(r.error().starts_with("Не удалось создать временный файл lib/libjli.so: "))
      << r.error();
}

// A killed launcher's attempt, of this version or of an older one, leaves nothing for good.
TEST_F(JavaFileDownload, LeftoversOfKilledAttemptsAreRemoved) {
  fs::create_directories(target.parent_path());
  // The engine's temporary name, with a process id that names no process.
  const fs::path killed = target.parent_path() / "libjli.part-999999999-1";
  // Two naming schemes of temporary files lie beside the target, and a single successful download
  // has to clear both.
  fakes::write_file(killed, "half");
  fakes::write_file(old_temp_path(target), "half");
  server.on_get("/f", {Reply::ok(body)});
  ASSERT_TRUE(fetch(sha1_of(body), body.size()));
  EXPECT_EQ(names_in(target.parent_path()), std::set<std::string>{"libjli.so"});
}

// A body is held to the size the manifest declares as it arrives, and to the bound of a runtime
// file where the manifest declares none: never more than that reaches the disk, and a refused
// attempt is tried again like any other failed one.
TEST(JavaFileDownloadBounds, ABodyPastItsSizeNeverReachesTheDiskPastIt) {
  constexpr std::uint64_t DECLARED = 1024;
  constexpr std::uint64_t BOUND = 64 * 1024;
  const std::string exact(50003, 'm');
  // Sends the body in pieces of 4096 bytes and without a length, so a limit can be applied only
  // while the pieces arrive: 50003 bytes take 13 of them.
  const auto chunked = [](std::string body) {
    Reply r = Reply::ok(std::move(body));
    r.chunked = true;
    r.chunk_size = 4096;
    return r;
  };
  const std::string mismatch =
      "Размер файла lib/modules не совпадает (ожидалось 1024, получено больше)";
  struct Case {
    const char* name;
    Reply reply;
    std::uint64_t size;
    std::uint64_t bound;
    std::string error;  // empty: saved
    std::uint64_t most_on_disk;
  };
  // Limits are inclusive: a body of exactly the declared size, or of exactly the bound when the
  // size is 0, is saved. The refused bodies are megabytes long against 1024 bytes or 64 KiB, so an
  // overrun would be plain to see.
  const std::vector<Case> cases{
      {"a length past the declared size", Reply::generated(8 << 20), DECLARED, BOUND, mismatch,
       DECLARED},
      {"a body without length that runs past it", Reply::generated(8 << 20, Reply::Length::unknown),
       DECLARED, BOUND, mismatch, DECLARED},
      {"a size-less body past the bound", Reply::generated(1 << 20, Reply::Length::unknown), 0,
       BOUND, "Файл lib/modules больше 64 КиБ", BOUND},
      {"exactly the declared size", Reply::ok(exact), exact.size(), BOUND, "", exact.size()},
      {"exactly the declared size, without length", chunked(exact), exact.size(), BOUND, "",
       exact.size()},
      {"a size-less body at the bound", chunked(exact), 0, exact.size(), "", exact.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::TempDir dir;
    fakes::FakeServer server;
    server.on_get("/f", {c.reply});
    const fs::path folder = dir / "runtime";
    const fs::path target = folder / "lib/modules";
    fs::create_directories(target.parent_path());
    // Lies beside `folder`, not in it, so that largest_file_under does not count the write of the
    // result.
    const fs::path outcome = dir / "outcome";
    // No SHA-1 where the body is refused: what is refused is its size alone.
    RuntimeFileDownload file{"lib/modules", server.url("/f"), target,
                             c.error.empty() ? sha1_of(exact) : "", c.size};
    // Replaces the default bound, which keeps the cases small.
    file.size_bound = c.bound;
    const auto changes = fakes::record_file_changes([&] {
      ::dup2(::open("/dev/null", O_WRONLY | O_CLOEXEC), STDERR_FILENO);  // the retry lines
      auto r = download_java_file(http_client(), file, [](std::chrono::milliseconds) {});
      fakes::write_file(outcome, r ? "" : r.error());
    });
    EXPECT_EQ(fakes::read_file(outcome), c.error);
    const std::uint64_t largest = largest_file_under(changes, folder);
    // An upper limit only, since a refused attempt may stop before it has written anything.
    EXPECT_LE(largest, c.most_on_disk);
    if (c.error.empty()) {
      EXPECT_EQ(largest, exact.size());  // what was written was seen
      EXPECT_EQ(fakes::read_file(target), exact);
      EXPECT_EQ(names_in(target.parent_path()), std::set<std::string>{"modules"});
    } else {
      // Each attempt meets the same reply, so a refusal for size uses up all of them.
      EXPECT_EQ(server.count("GET", "/f"), DOWNLOAD_ATTEMPTS);
      EXPECT_EQ(names_in(target.parent_path()), std::set<std::string>{});
    }
  }
}

}  // namespace
