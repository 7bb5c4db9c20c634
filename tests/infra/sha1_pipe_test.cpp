#include "infra/sha1_pipe.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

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
      {"more blocks than circulate, in network-sized pieces", std::vector<std::size_t>(200, 16 * KiB)},
      {"one piece of several blocks", {1024 * KiB + 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string all = bytes_of(std::accumulate(c.pieces.begin(), c.pieces.end(), 0ul));
    infra::sha1::HashPipe pipe;
    std::size_t at = 0;
    for (const std::size_t n : c.pieces) {
      pipe.update(std::span<const char>(all.data() + at, n));
      at += n;
    }
    EXPECT_EQ(pipe.finish_hex(), infra::sha1::hex_of(all));
  }
}

TEST(HashPipe, GoesAwayWithBlocksStillQueued) {
  const std::string bytes = bytes_of(4 * 1024 * 1024);
  infra::sha1::HashPipe pipe;
  pipe.update(bytes);
}

}  // namespace
