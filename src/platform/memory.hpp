#pragma once
// The machine's total physical memory.
#include <cstdint>

namespace platform {

// Total physical memory in bytes; 0 when the system does not tell.
std::uint64_t total_memory_bytes();

}  // namespace platform
