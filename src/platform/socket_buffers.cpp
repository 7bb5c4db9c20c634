/*
 * Reads the kernel's receive limit once per process and answers 4 MiB if the limit reaches it,
 * otherwise nothing.
 */
#include "platform/socket_buffers.hpp"

#include <fstream>

namespace platform {
namespace {

constexpr int WANTED = 4 * 1024 * 1024;

long system_receive_limit() {
  std::ifstream in("/proc/sys/net/core/rmem_max");
  long limit = 0;
  // An unreadable limit counts as 0, so no size is asked for.
  if (!(in >> limit)) return 0;
  return limit;
}

}  // namespace

std::optional<int> download_receive_buffer_for(long system_limit) {
  if (system_limit < WANTED) return std::nullopt;
  return WANTED;
}

std::optional<int> download_receive_buffer() {
  static const std::optional<int> size = download_receive_buffer_for(system_receive_limit());
  return size;
}

}  // namespace platform
