#include "platform/heap_tuning.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

void keep_freed_heap_for_reuse() {
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  // Setting any threshold turns off glibc's own raising of the mmap threshold, so every download
  // or archive buffer (128 KiB and more) would be mapped and unmapped anew (an install then spends
  // most of its CPU in mmap, munmap and TLB flushes). Large blocks come from the heap.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
}

void prefault_heap(std::size_t bytes) {
  void* block = std::malloc(bytes);
  if (!block) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
  // Older kernels lack the advice; the pages then fault in as they are used, as before.
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
  std::free(block);
}

void return_freed_heap() { malloc_trim(0); }

}  // namespace platform
