#include "services/game/runtime/downloads/forge_installer.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <nlohmann/json.hpp>
#include <random>

#include "fakes/peak_memory.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fixture.hpp"

namespace downloads_test {
namespace {

namespace fs = std::filesystem;
using fakes::Reply;

// Bytes that do not compress, so a body keeps its size through gzip.
std::string noise(std::size_t size) {
  // The fixed seed gives the same bytes on each run, so sizes after compression do not vary
  // between runs.
  std::mt19937 random(7);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

// Uses libarchive's raw format, which adds no container of its own: the result is a plain gzip
// stream around the data.
std::string gzip(const std::string& data) {
  std::string out;
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_raw(a);
  // Stops libarchive from padding the last block, so the length is that of the gzip stream alone.
  archive_write_set_bytes_in_last_block(a, 1);
  archive_write_open(
      a, &out, nullptr,
      [](archive*, void* sink, const void* bytes, size_t size) -> la_ssize_t {
        // The archive passes its output on in blocks, collected here in order. Returning the full
        // size tells it that the block was taken whole.
        static_cast<std::string*>(sink)->append(static_cast<const char*>(bytes), size);
        return static_cast<la_ssize_t>(size);
      },
      nullptr);
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, "data");
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
  archive_write_header(a, entry);
  archive_write_data(a, data.data(), data.size());
  archive_entry_free(entry);
  // Closing flushes the compressor and writes the end of the gzip stream, so the string is
  // complete only after this call.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

Reply jar_reply(std::string body, std::string content_type = "application/java-archive") {
  Reply r = Reply::ok(std::move(body));
  r.content_type = std::move(content_type);
  return r;
}

class ForgeInstallerDownload : public DownloadFixture {
 protected:
  // One attempt without retries: each call leads to one request at most, and the reply scripted
  // last is the one judged.
  std::expected<std::uint64_t, std::string> fetch(const std::string& path) {
    return dl::download_forge_installer_once(client, server.url(path), jar, "1.20.1-forge-47.2.0",
                                             app);
  }
  std::vector<std::string> console_lines() const {
    std::vector<std::string> lines;
    for (const auto& e : app.events_named("game-console-line"))
      lines.push_back(nlohmann::json::parse(e.payload).at("line").get<std::string>());
    return lines;
  }

  fakes::RecordingAppHandle app;
  fs::path jar = dir.path() / "forge_installers" / "1.20.1-forge-47.2.0" / "installer.jar";
  fs::path part = dir.path() / "forge_installers" / "1.20.1-forge-47.2.0" / "installer.part";
};

TEST_F(ForgeInstallerDownload, AJarSizedBodyIsSavedWithOneProgressEvent) {
  const std::string body = noise(1'000'000);
  server.on_get("/installer.jar", {jar_reply(body)});
  // The older file has to be replaced. Unlike the general file download, an installer already in
  // place does not save the request.
  fakes::write_file(jar, "an older installer");

  auto written = fetch("/installer.jar");
  ASSERT_TRUE(written) << written.error();
  // Exactly 1,000,000 bytes is the smallest accepted size; the table of refusals below has 999,999
  // as too small.
  EXPECT_EQ(*written, 1'000'000u);
  EXPECT_EQ(fakes::read_file(jar), body);
  EXPECT_FALSE(fs::exists(part));
  EXPECT_EQ(server.requests().at(0).header("Accept-Encoding"), "identity");
  EXPECT_EQ(console_lines(),
            std::vector<std::string>{"[Forge] Content-Type installer: application/java-archive"});
  const auto events = app.events_named("download-progress");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(events[0].payload),
            nlohmann::json::parse(R"({"version_id":"1.20.1-forge-47.2.0","downloaded":1000000,
                                      "total":1000000,"percent":100.0})"));
}

TEST_F(ForgeInstallerDownload, AGzipBodyIsStoredDecompressed) {
  // The noise keeps the packed body above the 1,000,000 minimum, while the 900,000 equal
  // characters shrink to almost nothing. The stored file is therefore clearly larger than the
  // transfer.
  const std::string plain = noise(1'100'000) + std::string(900'000, 'z');
  const std::string packed = gzip(plain);
  ASSERT_GE(packed.size(), 1'000'000u);
  server.on_get("/installer.jar", {jar_reply(packed)});

  auto written = fetch("/installer.jar");
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, plain.size());
  EXPECT_EQ(fakes::read_file(jar), plain);
  const auto event = nlohmann::json::parse(app.events_named("download-progress").at(0).payload);
  // The total is the announced, compressed length, while the saved bytes are counted after
  // unpacking. 2,000,000 bytes against roughly 1,100,000 give about 180 percent, so the figure may
  // pass 100 here.
  EXPECT_EQ(event.at("total"), packed.size());
  EXPECT_GT(event.at("percent").get<double>(), 100.0);
}

TEST_F(ForgeInstallerDownload, ErrorPagesAreRefusedAndLeaveNoFile) {
  const std::string big = noise(1'200'000);
  // Large enough to be accepted, so the refusal can only come from the missing length.
  Reply chunked = jar_reply(big);
  chunked.chunked = true;
  struct Case {
    const char* name;
    Reply reply;
    std::string message;
  };
  const std::string not_found = "Версия Forge не найдена";
  // Different causes share the "not found" message, and 403 alone among these names its status.
  // The html case is large enough and has a length, so its content type decides, whatever its
  // letter case or charset suffix.
  std::vector<Case> cases{
      {"no length", chunked, not_found},
      {"too small", jar_reply(noise(999'999)), not_found},
      {"404", Reply::status_only(404, "missing"), not_found},
      {"500", Reply::status_only(500), not_found},
      {"503", Reply::status_only(503), not_found},
      {"403", Reply::status_only(403, "no"), "HTTP 403 Forbidden при запросе Forge installer"},
      {"html", jar_reply(big, "Text/HTML; charset=UTF-8"), not_found},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on_get("/installer.jar", {c.reply});
    auto written = fetch("/installer.jar");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), c.message);
    EXPECT_FALSE(fs::exists(part));
    EXPECT_FALSE(fs::exists(jar));
  }
  EXPECT_TRUE(app.events_named("download-progress").empty());
}

TEST_F(ForgeInstallerDownload, AnInstallerPastItsBoundIsRefusedAndLeavesNoFile) {
  Reply huge = Reply::generated(2 * fakes::GiB, Reply::Length::announced, "PK");
  huge.content_type = "application/java-archive";
  server.on_get("/installer.jar", {huge});
  // Has to exist before the download starts, as the growth is measured from here. 2 GiB are
  // announced, so holding the body in memory would break the limit checked below.
  const fakes::PeakMemory peak;
  auto written = fetch("/installer.jar");
  RecordProperty("peak_mib", std::to_string(peak.growth() / fakes::MiB));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Forge installer больше 256 МиБ");
  EXPECT_LT(peak.growth(), fakes::FLAT_MEMORY);
  EXPECT_FALSE(fs::exists(part));
  EXPECT_FALSE(fs::exists(jar));
  EXPECT_TRUE(app.events_named("download-progress").empty());
}

TEST_F(ForgeInstallerDownload, ACancelledDownloadSendsNoRequestAndCreatesNoFile) {
  // The cancel comes before the call and no reply is scripted, so the message can only come from a
  // check made ahead of the request.
  services::game::runtime::cancel_running_jobs();
  auto written = fetch("/installer.jar");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Загрузка отменена пользователем");
  EXPECT_FALSE(fs::exists(part));
  EXPECT_TRUE(server.requests().empty());
}

TEST(ForgeInstallerHeader, OnlyAFileBeginningWithPkCounts) {
  fakes::TempDir dir;
  struct Case {
    std::string bytes;
    bool pk;
  };
  // The explicit length of 8 covers the two letters, two control bytes and "rest". Two bytes are
  // enough to count, and a shorter or empty file gives a plain false instead of an error.
  for (const Case& c : std::vector<Case>{{std::string("PK\x03\x04rest", 8), true},
                                         {"PK", true},
                                         {"", false},
                                         {"P", false},
                                         {"<!DOCTYPE html>", false}}) {
    SCOPED_TRACE(c.bytes);
    fakes::write_file(dir / "installer.jar", c.bytes);
    auto pk = dl::file_starts_with_pk(dir / "installer.jar");
    ASSERT_TRUE(pk) << pk.error();
    EXPECT_EQ(*pk, c.pk);
  }
  // A file that cannot be opened is an error with the system's reason, kept apart from the false
  // given for a readable file with other content.
  auto missing = dl::file_starts_with_pk(dir / "none.jar");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "Не удалось открыть файл для проверки заголовка: No such file or directory");
}

}  // namespace
}  // namespace downloads_test
