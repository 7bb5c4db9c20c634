#pragma once
// How the C heap gives memory back. Archive writers and downloads allocate and free
// compression state per entry on worker threads; the allocator's default would hand those
// pages back to the system after every entry and fault them in again for the next one.
#include <cstddef>

namespace platform {

// Keeps up to 64 MiB of freed heap for reuse before trimming, and serves blocks below 32 MiB
// from the heap. Called once at start-up.
void keep_freed_heap_for_reuse();

// Makes the next `bytes` of the calling thread's heap resident in one call and leaves them free
// for its coming allocations. Touching fresh pages one at a time costs a fault each, about ten
// times the cost of mapping them in together on a virtual machine; the heap keeps them (see
// above), so this is paid once per thread.
void prefault_heap(std::size_t bytes);

// Hands the freed pages of every thread's heap back to the system now, for a large block that
// was needed once (a parsed document) and would otherwise stay resident under the threshold.
void return_freed_heap();

}  // namespace platform
