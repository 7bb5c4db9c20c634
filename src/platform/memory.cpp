/*
 * Multiplies the page count by the page size, both widened to 64 bits first; sysconf's -1 becomes
 * 0.
 */
#include "platform/memory.hpp"

#include <unistd.h>

namespace platform {

std::uint64_t total_memory_bytes() {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long page_size = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

}  // namespace platform
