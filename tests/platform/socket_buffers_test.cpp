#include "platform/socket_buffers.hpp"

#include <gtest/gtest.h>

namespace {

TEST(SocketBuffers, AskedForOnlyWhereTheSystemGrantsItWhole) {
  struct Case {
    long system_limit;
    std::optional<int> asked;
  };
  const Case cases[] = {
      {212992, std::nullopt},  // a stock kernel: the kernel's own growing stays on
      {4 * 1024 * 1024 - 1, std::nullopt},
      {4 * 1024 * 1024, 4 * 1024 * 1024},
      {32 * 1024 * 1024, 4 * 1024 * 1024},
      {0, std::nullopt},  // the limit could not be read
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::download_receive_buffer_for(c.system_limit), c.asked) << c.system_limit;
}

}  // namespace
