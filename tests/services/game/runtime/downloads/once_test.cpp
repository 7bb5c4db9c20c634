// Single bounded attempts: a body streamed to a temporary file, a small document held whole.
#include <gtest/gtest.h>

#include "fakes/loopback_tcp.hpp"
#include "fakes/traced_file_changes.hpp"
#include "fixture.hpp"
#include "infra/owned_file.hpp"

namespace downloads_test {
namespace {

using fakes::Reply;

class DownloadOnce : public DownloadFixture {
 protected:
  std::expected<infra::TempFile, dl::OnceError> stream(const std::string& path,
                                                       std::uint64_t max_bytes) {
    // Cleared for each attempt, so chunks holds just the bytes that the latest one reported
    // through on_chunk.
    chunks.clear();
    return dl::stream_once_to_temp_file(
        client,
        {.url = server.url(path),
         .max_bytes = max_bytes,
         .cancel = &services::game::runtime::download_cancel_flag(),
         .on_chunk = [this](std::span<const char> c) { chunks.append(c.data(), c.size()); }},
        destination);
  }
  std::filesystem::path destination = dir / "files" / "a.jar";
  std::string chunks;

  // The base class sets up first; the folder of the destination must exist before a test renames a
  // finished body into it.
  void SetUp() override {
    DownloadFixture::SetUp();
    std::filesystem::create_directories(destination.parent_path());
  }
};

TEST_F(DownloadOnce, ABodyOfExactlyTheBoundIsKeptOneMoreIsRefusedWithOrWithoutALength) {
  Reply chunked = Reply::ok("12345");
  chunked.chunked = true;
  // Pieces are "12", "34" and "5". Under a bound of 4 the first two add up to exactly 4 and pass,
  // and the third would make 5, so it is refused without reaching on_chunk.
  chunked.chunk_size = 2;
  for (const Reply& reply : {Reply::ok("12345"), chunked}) {
    SCOPED_TRACE(reply.chunked ? "chunked" : "with a length");
    server.on_get("/a.jar", {reply});
    auto kept = stream("/a.jar", 5);
    ASSERT_TRUE(kept) << kept.error().message;
    EXPECT_EQ(fakes::read_file(kept->path()), "12345");
    EXPECT_EQ(chunks, "12345");
    // Gives the temporary file its final name. In the second round the destination is still there
    // from the first, so the rename must replace it.
    ASSERT_TRUE(kept->rename_to(destination));
    EXPECT_EQ(fakes::read_file(destination), "12345");

    auto refused = stream("/a.jar", 4);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, dl::OnceFailure::too_large);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"files/a.jar"})
        << "the refused body leaves no temporary file";
    // An announced length past the bound is refused before its body; a stream at its first
    // piece past it.
    EXPECT_EQ(chunks, reply.chunked ? "1234" : "");
  }
}

TEST_F(DownloadOnce, EveryOtherEndingSaysWhatItWas) {
  server.on_get("/gone", {Reply::status_only(404, "missing")});
  // Six bytes are announced and three sent. The bound of 100 is far off, so the early end alone
  // decides the kind.
  server.on_get("/cut", {Reply::short_body("123456", 3)});
  server.on_get("/slow", {Reply::ok("x")});
  auto gone = stream("/gone", 100);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().kind, dl::OnceFailure::status);
  EXPECT_EQ(gone.error().status, 404);
  auto cut = stream("/cut", 100);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().kind, dl::OnceFailure::broken);
  EXPECT_FALSE(cut.error().message.empty());
  // Raised before the request starts, so even a reply that would succeed ends as cancelled. The
  // last request below passes no cancel flag, which keeps this cancel from deciding its outcome.
  services::game::runtime::cancel_running_jobs();
  auto cancelled = stream("/slow", 100);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().kind, dl::OnceFailure::cancelled);
  // Nothing listens on this port, so the connection itself fails: no_response, as opposed to
  // broken, where an answer had begun.
  const std::string nobody =
      "http://127.0.0.1:" + std::to_string(fakes::unused_loopback_port()) + "/none";
  auto unreachable =
      dl::stream_once_to_temp_file(client, {.url = nobody, .max_bytes = 100}, destination);
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error().kind, dl::OnceFailure::no_response);
  // Checked once at the end, for all four failures together: none may leave a temporary file
  // behind.
  EXPECT_TRUE(files_in(dir.path()).empty());
}

// The start-up sweep of the packs' folder takes every file that no operation has locked. It runs
// here after each change the download makes to the file system, while the download waits: the
// pack is never there unlocked, and comes through whole.
TEST_F(DownloadOnce, APackIsNeverSweptWhileItDownloads) {
  // 96 KiB in pieces of 32 KiB makes three pieces, so the body arrives in several steps and a
  // sweep can fall between them.
  Reply reply = Reply::ok(std::string(96 * 1024, 'p'));
  reply.chunk_size = 32 * 1024;
  server.on_get("/pack.mrpack", {reply});
  const std::filesystem::path packs = dir.path() / "packs";
  std::filesystem::create_directories(packs);
  // Lies outside the packs folder, so the sweep cannot take it, and carries the result from the
  // traced function to the check after it.
  const std::filesystem::path outcome = dir.path() / "outcome";
  int sweeps = 0;
  fakes::trace_file_changes(
      [&] {
        auto pack = dl::stream_once_to_owned_file(
            client, {.url = server.url("/pack.mrpack"), .max_bytes = 1 << 20},
            packs / "1-pack.mrpack");
        // The content must be read while pack is alive, since the file goes away with its owner
        // when this function returns.
        const std::string text = !pack ? "failed: " + pack.error().message
                                 : fakes::read_file(pack->path()) == reply.body ? "whole"
                                                                                : "cut";
        fakes::write_file(outcome, text);
      },
      [&](const fakes::FileChange& change) {
        // Changes elsewhere, such as writing the outcome, cause no sweep and are not counted.
        if (change.path.starts_with(packs.string())) {
          infra::remove_unowned_files_in(packs);
          ++sweeps;
        }
        return fakes::TraceStep::go_on;
      });
  EXPECT_EQ(fakes::read_file(outcome), "whole");
  // A lower bound, because the number of writes may vary; without it the test could pass with no
  // sweep having run.
  EXPECT_GE(sweeps, 3) << "swept while it was written, named and moved into place";
  EXPECT_TRUE(files_in(packs).empty()) << "the owner's end removes it";
}

TEST_F(DownloadOnce, ADocumentOfExactlyTheBoundOfItsKindIsReadOneMoreIsRefused) {
  constexpr auto kind = infra::body_bounds::Whole::release_manifest;
  // Looked up by kind, so the test follows the bound if its value changes.
  const std::uint64_t bound = infra::body_bounds::max_bytes(kind);
  // With no length announced, the bound can be enforced only by counting the bytes that arrive.
  server.on_get("/doc", {Reply::generated(bound, Reply::Length::unknown, "{")});
  auto whole = dl::fetch_document_once(client, {.url = server.url("/doc")}, kind);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), bound);
  server.on_get("/doc", {Reply::generated(bound + 1, Reply::Length::unknown, "{")});
  auto refused = dl::fetch_document_once(client, {.url = server.url("/doc")}, kind);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, dl::OnceFailure::too_large);
  // The failure carries the status code, so the caller can tell a 503 from other statuses.
  server.on_get("/busy", {Reply::status_only(503, "later")});
  auto busy = dl::fetch_document_once(client, {.url = server.url("/busy")}, kind);
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().kind, dl::OnceFailure::status);
  EXPECT_EQ(busy.error().status, 503);
}

}  // namespace
}  // namespace downloads_test
