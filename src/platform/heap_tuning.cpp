#include "platform/heap_tuning.hpp"

#include <malloc.h>

namespace platform {

void keep_freed_heap_for_reuse() {
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  // Setting any threshold turns off glibc's own raising of the mmap threshold, so every
  // 256 KiB download or archive buffer would be mapped and unmapped anew (an install then
  // spends most of its CPU in mmap, munmap and TLB flushes). Large blocks come from the heap.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
}

}  // namespace platform
