#pragma once
// Memory sizes of the JVM command: reading the user's texts ("4G", "2048m") and choosing the
// heap flags. Sizes are whole MiB throughout.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace services::java::memory {

// Digits and every other character are collected apart (so "G4" reads as 4G); the other
// characters must be empty, "m", "mb", "g" or "gb" in any ASCII case. The result lies in
// 1 ..= 4294967295, otherwise none.
std::optional<std::uint32_t> parse_memory_spec_to_mb(std::string_view text);

// "{n}G" for whole GiB, else "{n}M".
std::string format_memory_size(std::uint32_t mb);

struct HeapSizes {
  std::uint32_t min_mb = 0;
  std::uint32_t max_mb = 0;
  bool operator==(const HeapSizes&) const = default;
};

// The heap range: `ram_mb` (at least 1024) as the maximum and half of it as the minimum, each
// replaced by a readable `xms` / `xmx`, ordered, and capped at the machine's total memory less
// 2048 MiB (but never below 1024). A total of 0 means unknown: no cap.
HeapSizes choose_heap_sizes(std::uint32_t ram_mb, const std::optional<std::string>& xms,
                            const std::optional<std::string>& xmx, std::uint64_t total_memory_mb);

}  // namespace services::java::memory
