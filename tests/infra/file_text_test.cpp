/*
 * Checks reading local files whole, as bytes or UTF-8 text under a size bound per kind, and in
 * blocks without such a bound. Refusals are compared word for word, whether the text is the
 * system's or the reader's own. Pipes, devices, /proc files and a leased file cover what could
 * make a plain read hang, grow without end or rely on a wrong size. Memory growth is measured from
 * a PeakMemory made just before the call under test, so large data held earlier has to be dropped
 * first.
 */
#include "infra/file_text.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <future>
#include <thread>

#include "fakes/guarded_pipe.hpp"
#include "fakes/peak_memory.hpp"
#include "fakes/sparse_file.hpp"
#include "fakes/stalled_file.hpp"
#include "fakes/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using infra::body_bounds::File;
using infra::file_text::read_bytes;
using infra::file_text::read_text;

using fakes::sparse_file;

TEST(FileText, ReadsWholeFilesOfEverySize) {
  fakes::TempDir dir;
  // Empty, one byte, around the first buffer of a file of unknown size, and many buffers.
  for (std::size_t size : {0u, 1u, 16383u, 16384u, 16385u, 1000003u}) {
    std::string bytes(size, '\0');
    // Steps of 7 wrap through all 256 byte values in the larger files, zeros and invalid UTF-8
    // included, so they are read as bytes and not as text.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + size);
    const auto file = dir.path() / ("f" + std::to_string(size));
    std::ofstream(file, std::ios::binary) << bytes;
    auto read = read_bytes(file, File::state);
    ASSERT_TRUE(read) << size;
    EXPECT_EQ(*read, bytes) << size;
  }
}

TEST(FileText, ReadsFilesThatReportNoSize) {
  // A /proc file reports no size: read to its end, first line to last.
  auto status = read_text("/proc/self/status", File::state);
  ASSERT_TRUE(status) << status.error();
  EXPECT_TRUE(status->starts_with("Name:\t")) << *status;
  // The leading newline keeps the PPid and TracerPid lines from matching.
  EXPECT_NE(status->find("\nPid:\t" + std::to_string(::getpid()) + "\n"), std::string::npos);
  EXPECT_NE(status->find("\nnonvoluntary_ctxt_switches:\t"), std::string::npos) << *status;
  EXPECT_TRUE(status->ends_with("\n"));
}

TEST(FileText, MissingFileIsTheSystemsText) {
  fakes::TempDir dir;
  auto read = read_bytes(dir.path() / "absent", File::state);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "No such file or directory");
}

TEST(FileText, EveryKindReadsAFileAtItsBoundAndRefusesOneByteMore) {
  struct Case {
    File kind;
    std::uint64_t bound;
    std::string bound_text;
  };
  namespace b = infra::body_bounds;
  const Case cases[] = {
      {File::state, b::MAX_STATE_FILE_BYTES, "16 МиБ"},
      {File::metadata_cache, b::MAX_METADATA_CACHE_BYTES, "64 МиБ"},
      {File::version_document, b::MAX_VERSION_FILE_BYTES, "64 МиБ"},
      {File::asset_index, b::MAX_ASSET_INDEX_FILE_BYTES, "64 МиБ"},
      {File::game_settings, b::MAX_GAME_SETTINGS_BYTES, "16 МиБ"},
      {File::installer_log, b::MAX_INSTALLER_LOG_BYTES, "16 МиБ"},
      {File::launcher_config, b::MAX_LAUNCHER_CONFIG_BYTES, "1 МиБ"},
      {File::launcher_instance, b::MAX_LAUNCHER_INSTANCE_BYTES, "32 МиБ"},
      {File::theme_manifest, b::MAX_THEME_MANIFEST_BYTES, "1 МиБ"},
      {File::style_sheet, b::MAX_STYLE_SHEET_BYTES, "4 МиБ"},
      {File::icon, b::MAX_ICON_FILE_BYTES, "8 МиБ"},
      {File::picture, b::MAX_PICTURE_FILE_BYTES, "64 МиБ"},
      {File::page_asset, b::MAX_PAGE_ASSET_BYTES, "64 МиБ"},
      {File::skin, b::MAX_SKIN_FILE_BYTES, "1 МиБ"},
      {File::agent_jar, b::MAX_AGENT_JAR_FILE_BYTES, "16 МиБ"},
      {File::settings_backup, b::MAX_SETTINGS_BACKUP_BYTES, "1 МиБ"},
      {File::package_version, b::MAX_PACKAGE_VERSION_BYTES, "4 КиБ"},
      {File::launcher_log, b::MAX_LAUNCHER_LOG_BYTES, "16 МиБ"},
      {File::env_file, b::MAX_ENV_FILE_BYTES, "1 МиБ"},
      {File::autostart_entry, b::MAX_AUTOSTART_ENTRY_BYTES, "64 КиБ"},
      {File::user_dirs, b::MAX_USER_DIRS_FILE_BYTES, "64 КиБ"},
      {File::credential_file, b::MAX_CREDENTIAL_FILE_BYTES, "16 МиБ"},
      {File::credential_record, b::MAX_CREDENTIAL_RECORD_BYTES, "4 КиБ"},
  };
  fakes::TempDir dir;
  const fs::path file = dir / "f";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound_text + " kind " + std::to_string(static_cast<int>(c.kind)));
    EXPECT_EQ(infra::body_bounds::max_bytes(c.kind), c.bound);
    // The holes of a sparse file read as zero bytes, which are valid UTF-8, so read_text can take
    // a file of exactly the bound.
    sparse_file(file, c.bound);
    auto at = read_text(file, c.kind);
    ASSERT_TRUE(at) << at.error();
    EXPECT_EQ(at->size(), c.bound);
    // Frees the text just read, up to 64 MiB, before the peak is measured.
    at = {};
    sparse_file(file, c.bound + 1);
    const fakes::PeakMemory peak;
    const auto past = read_bytes(file, c.kind);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error(), "Файл " + file.string() + " больше " + c.bound_text);
    // Refused by its size, before any of it is read.
    EXPECT_LT(peak.growth(), 4 * fakes::MiB);
  }
}

TEST(FileText, AReadStopsAtTheBoundWhateverTheFileReportedItsSizeToBe) {
  // This process's memory map runs to tens of KiB, reported as no size at all.
  const fs::path maps = "/proc/self/smaps";
  const auto read = read_bytes(maps, File::package_version);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "Файл /proc/self/smaps больше 4 КиБ");
}

TEST(FileText, WhatIsNotARegularFileIsRefusedAtOnce) {
  fakes::TempDir dir;
  // Opening a pipe for reading normally waits for a writer, so a reader that opened it plainly
  // could hang here. The fed one has bytes to give, which must not be delivered either.
  const fakes::GuardedPipe lone(dir / "lone-pipe");
  const fakes::GuardedPipe fed(dir / "fed-pipe", "KEY=1\n");
  const fs::path socket_path = dir / "socket";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the field, so the zeroed address keeps its terminator.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  // Binding is what creates the socket's entry in the folder; nothing needs to listen on it.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fs::create_directories(dir / "folder");

  const auto not_regular = [](const fs::path& p) {
    return "Файл " + p.string() + " не является обычным файлом";
  };
  const struct {
    fs::path path;
    std::string refusal;
  } cases[] = {
      {lone.path(), not_regular(lone.path())}, {fed.path(), not_regular(fed.path())},
      {"/dev/zero", not_regular("/dev/zero")}, {socket_path, not_regular(socket_path)},
      {dir / "folder", "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    const auto whole = read_bytes(c.path, File::launcher_config);
    ASSERT_FALSE(whole);
    EXPECT_EQ(whole.error(), c.refusal);
    // Counts what the callback receives: the refusal has to come before the first block, or
    // /dev/zero would never end.
    std::uint64_t seen = 0;
    const auto blocks =
        infra::file_text::read_in_blocks(c.path, [&](std::string_view b) { seen += b.size(); });
    ASSERT_FALSE(blocks);
    EXPECT_EQ(blocks.error(), c.refusal);
    EXPECT_EQ(seen, 0u);
    const auto opened = infra::file_text::open_regular(c.path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), c.refusal);
  }
  ::close(listener);
}

TEST(FileText, AFileUnderAnotherHoldersLeaseIsReadOnceItIsGivenUp) {
  // As a file server holds one: the open waits for the lease, as opening always did.
  fakes::TempDir dir;
  const fs::path file = dir / "shared.cfg";
  fakes::write_file(file, "name=Shared\n");
  fakes::StalledFile held(file);
  // Runs on its own thread because the open blocks while the lease is held; this thread has to be
  // free to release it.
  auto read =
      std::async(std::launch::async, [&] { return read_text(file, File::launcher_config); });
  // Releasing before the reader has arrived would test only an ordinary read, and calling get()
  // before release() would wait on a read that is itself waiting.
  ASSERT_TRUE(held.wait_for_reader(std::chrono::minutes(1)));
  held.release();
  const auto text = read.get();
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, "name=Shared\n");
}

TEST(FileText, TextMustBeUtf8) {
  fakes::TempDir dir;
  // C3 opens a two-byte sequence that the end of the file cuts off. The same file passes
  // read_bytes, so the check belongs to reading as text.
  fakes::write_file(dir / "bad", "caf\xC3");
  const auto read = read_text(dir / "bad", File::state);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "stream did not contain valid UTF-8");
  EXPECT_TRUE(read_bytes(dir / "bad", File::state));
}

TEST(FileText, BlocksCarryEveryByteOfAFileOfAnySize) {
  // Larger than any kind's bound, and not a whole number of blocks.
  fakes::TempDir dir;
  const fs::path file = dir / "large";
  const std::uint64_t size = infra::body_bounds::MAX_PICTURE_FILE_BYTES + 12345;
  sparse_file(file, size);
  {
    // Opening with in as well as out keeps the contents; out alone would cut the file to nothing.
    // One byte written at size - 1 leaves the length as it was and marks the end among zeros.
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(size - 1));
    out.put('z');
  }
  std::uint64_t seen = 0;
  char last = 0;
  const fakes::PeakMemory peak;
  ASSERT_TRUE(infra::file_text::read_in_blocks(file, [&](std::string_view block) {
    // Blocks of at most 256 KiB mean at least 257 calls here: 64 MiB fills 256 of them and 12345
    // bytes remain.
    EXPECT_LE(block.size(), 256u * 1024);
    seen += block.size();
    last = block.back();
  }));
  EXPECT_EQ(seen, size);
  EXPECT_EQ(last, 'z');
  EXPECT_LT(peak.growth(), 4 * fakes::MiB);
  EXPECT_EQ(infra::file_text::read_in_blocks(dir / "absent", [](std::string_view) {}).error(),
            "No such file or directory");
}

}  // namespace
