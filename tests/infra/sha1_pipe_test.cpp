#include "infra/sha1_pipe.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "fakes/temp_dir.hpp"
#include "infra/file_text.hpp"
#include "infra/unique_fd.hpp"

namespace {

std::string bytes_of(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t x = 2463534242u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

TEST(HashPipe, GivesTheDigestOfTheBytesFedHoweverTheyArePieced) {
  constexpr std::size_t KiB = 1024;
  struct Case {
    const char* name;
    std::vector<std::size_t> pieces;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"one byte", {1}},
      {"exactly one block", {256 * KiB}},
      {"a block and a byte across the boundary", {256 * KiB - 1, 2}},
      {"more blocks than circulate, in network-sized pieces",
       std::vector<std::size_t>(200, 16 * KiB)},
      {"one piece of several blocks", {1024 * KiB + 7}},
  };
  fakes::TempDir dir;
  for (const auto& c : cases) {
    for (const bool writes : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (writes ? ", written to a file" : ""));
      const std::string all = bytes_of(std::accumulate(c.pieces.begin(), c.pieces.end(), 0ul));
      const auto path = dir.path() / "body";
      infra::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
      ASSERT_TRUE(file);
      infra::sha1::HashPipe pipe(writes ? file.get() : -1);
      std::size_t at = 0;
      for (const std::size_t n : c.pieces) {
        ASSERT_TRUE(pipe.update(std::span<const char>(all.data() + at, n)));
        at += n;
      }
      ASSERT_TRUE(pipe.finish_writing());
      EXPECT_EQ(pipe.finish_hex(), infra::sha1::hex_of(all));
      EXPECT_EQ(infra::file_text::read_bytes(path, infra::file_text::File::picture).value(),
                writes ? all : "");
    }
  }
}

TEST(HashPipe, AFailedWriteStopsTheFeedAndIsReportedWithTheSystemsText) {
  infra::UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full);
  const std::string bytes = bytes_of(256 * 1024);
  infra::sha1::HashPipe pipe(full.get());
  // The first block goes out and fails.
  ASSERT_TRUE(pipe.update(bytes));
  const auto written = pipe.finish_writing();
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "No space left on device");
  // From then on the feed is refused, never blocked: more blocks than circulate are offered.
  for (int i = 0; i < 16; ++i) EXPECT_FALSE(pipe.update(bytes));
  EXPECT_EQ(pipe.finish_writing().error(), "No space left on device");
}

TEST(HashPipe, GoesAwayWithBlocksStillQueued) {
  // A cancelled download drops its pipe mid-body: the pipe must end without working through the
  // blocks queued for it. It goes away on a thread of its own, watched from here.
  fakes::TempDir dir;
  const auto path = dir.path() / "body";
  infra::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  ASSERT_TRUE(file);
  const std::string bytes = bytes_of(4 * 1024 * 1024);
  auto* pipe = new infra::sha1::HashPipe(file.get());
  ASSERT_TRUE(pipe->update(bytes));
  std::promise<void> gone;
  std::thread dropping([&] {
    delete pipe;
    gone.set_value();
  });
  const bool ended =
      gone.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  if (!ended) {
    dropping.detach();  // stuck in the pipe's destructor: leave it rather than hang the run
    FAIL() << "the pipe did not go away";
  }
  dropping.join();
  // What reached the file is what was fed, in order, as far as it got.
  const std::string kept =
      infra::file_text::read_bytes(path, infra::file_text::File::picture).value();
  EXPECT_LE(kept.size(), bytes.size());
  EXPECT_EQ(kept, bytes.substr(0, kept.size()));
}

}  // namespace
