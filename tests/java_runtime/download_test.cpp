#include "java_runtime/download.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_server.hpp"
#include "fakes/temp_dir.hpp"
#include "java_runtime/client.hpp"
#include "java_runtime/runtime_server.hpp"

namespace {

namespace fs = std::filesystem;
using namespace java_runtime;
using fakes::Reply;
using runtime_tests::sha1_of;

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
  fs::path target = dir / "lib" / "libjli.so";
  std::vector<long long> waits;
};

TEST(JavaFileDownloadNames, TempPathAndDelays) {
  EXPECT_EQ(download_temp_path("rt/bin/java"), fs::path("rt/bin/java.download"));
  EXPECT_EQ(download_temp_path("rt/lib/libjli.dylib"), fs::path("rt/lib/libjli.download"));
  EXPECT_EQ(download_temp_path("rt/.hidden"), fs::path("rt/.hidden.download"));
  std::vector<long long> delays;
  for (unsigned n = 1; n <= 7; ++n) delays.push_back(retry_delay(n).count());
  EXPECT_EQ(delays, (std::vector<long long>{1000, 2000, 4000, 8000, 16000, 32000, 32000}));
}

TEST_F(JavaFileDownload, ThreeFailuresThenSuccess) {
  fs::create_directories(target.parent_path());
  fakes::write_file(target, "stale");
  server.on_get("/f", {Reply::status_only(500), Reply::short_body(body, 100),
                       Reply::status_only(429), Reply::ok(body)});
  testing::internal::CaptureStderr();
  auto r = fetch(sha1_of(body), body.size());
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(fakes::read_file(target), body);
  EXPECT_FALSE(fs::exists(download_temp_path(target)));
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
  server.on_get("/f", {Reply::status_only(503), Reply::status_only(503), Reply::status_only(503),
                       Reply::status_only(503), Reply::status_only(503), Reply::status_only(404)});
  testing::internal::CaptureStderr();
  auto r = fetch(sha1_of(body), body.size());
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Ошибка загрузки lib/libjli.so: 404 Not Found");
  EXPECT_EQ(server.count("GET", "/f"), 6u);
  EXPECT_EQ(waits, (std::vector<long long>{1000, 2000, 4000, 8000, 16000}));
  EXPECT_FALSE(fs::exists(target));  // the stale file was cleared by the first attempt
  EXPECT_FALSE(fs::exists(download_temp_path(target)));
}

TEST_F(JavaFileDownload, ChecksOfSizeAndSha1) {
  fs::create_directories(target.parent_path());
  server.on_get("/f", {Reply::ok(body)});
  testing::internal::CaptureStderr();

  auto size = fetch(sha1_of(body), body.size() + 1);
  ASSERT_FALSE(size);
  EXPECT_EQ(size.error(),
            "Размер файла lib/libjli.so не совпадает (ожидалось 50004, получено 50003)");

  auto sha = fetch(std::string(40, 'a'), body.size());
  ASSERT_FALSE(sha);
  EXPECT_EQ(sha.error(), "SHA1 не совпадает для lib/libjli.so");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(download_temp_path(target)));
  testing::internal::GetCapturedStderr();

  std::string upper = sha1_of(body);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  waits.clear();
  ASSERT_TRUE(fetch(upper, 0));  // size 0: unchecked; the SHA-1 ignores letter case
  EXPECT_TRUE(waits.empty());
  EXPECT_EQ(fakes::read_file(target), body);
}

TEST_F(JavaFileDownload, ATargetFolderIsReplacedByTheFile) {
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
  EXPECT_TRUE(r.error().starts_with("Не удалось создать временный файл lib/libjli.so: "))
      << r.error();
}

}  // namespace
