#pragma once
// How the C heap gives memory back. Archive writers and downloads allocate and free
// compression state per entry on worker threads; the allocator's default would hand those
// pages back to the system after every entry and fault them in again for the next one.
namespace platform {

// Keeps up to 64 MiB of freed heap for reuse before trimming, and serves blocks below 32 MiB
// from the heap. Called once at start-up.
void keep_freed_heap_for_reuse();

}  // namespace platform
