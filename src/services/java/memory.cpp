/*
 * Reads and writes memory sizes in whole megabytes and chooses the Java heap limits. The choice
 * starts from the RAM setting, lets readable overrides replace each limit, puts the two in order
 * and finally caps them by the machine's memory.
 */
#include "services/java/memory.hpp"

#include <algorithm>
#include <charconv>

#include "infra/text.hpp"

namespace services::java::memory {

using infra::text::ascii_lower;

std::optional<std::uint32_t> parse_memory_spec_to_mb(std::string_view text) {
  const std::string_view trimmed = infra::text::trim(text);
  if (trimmed.empty()) return std::nullopt;
  std::string digits;
  std::string suffix;
  // Whatever is not a digit joins the suffix, so "4 G", "1.5G" and "-2G" match no unit and are
  // refused.
  for (char c : trimmed) (c >= '0' && c <= '9' ? digits : suffix) += c;
  if (digits.empty()) return std::nullopt;
  std::uint64_t number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;

  std::uint64_t mb = 0;
  suffix = ascii_lower(suffix);
  if (suffix.empty() || suffix == "m" || suffix == "mb") {
    mb = number;
  } else if (suffix == "g" || suffix == "gb") {
    // From 2^54 on, multiplying by 1024 would overflow 64 bits.
    if (number >= (std::uint64_t{1} << 54)) return std::nullopt;
    mb = number * 1024;
  } else {
    return std::nullopt;
  }
  // Zero is refused, and so is 4194304G, which is 4294967296 MB and one more than 32 bits hold.
  if (mb < 1 || mb > 4294967295ULL) return std::nullopt;
  return static_cast<std::uint32_t>(mb);
}

std::string format_memory_size(std::uint32_t mb) {
  // 4096 becomes "4G", while 1536 stays "1536M" so that nothing is rounded away.
  if (mb % 1024 == 0) return std::to_string(mb / 1024) + "G";
  return std::to_string(mb) + "M";
}

HeapSizes choose_heap_sizes(std::uint32_t ram_mb, const std::optional<std::string>& xms,
                            const std::optional<std::string>& xmx, std::uint64_t total_memory_mb) {
  std::uint32_t max = std::max<std::uint32_t>(ram_mb, 1024);
  std::uint32_t min = max / 2;
  if (xms)
    if (auto v = parse_memory_spec_to_mb(*xms)) min = *v;
  if (xmx)
    if (auto v = parse_memory_spec_to_mb(*xmx)) max = *v;
  // An override can cross the other limit: RAM 2048 with xms "4G" gives 4096 and 2048, which are
  // swapped to 2048 and 4096.
  HeapSizes sizes{std::min(min, max), std::max(min, max)};
  if (total_memory_mb != 0) {
    // Leaves 2048 MB to the rest of the system but never caps below 1024: 8192 gives 6144, 1500
    // gives 1024. The comparison keeps the unsigned subtraction from wrapping. A total of 0 means
    // no cap.
    const std::uint64_t cap =
        std::max<std::uint64_t>(total_memory_mb < 2048 ? 0 : total_memory_mb - 2048, 1024);
    sizes.min_mb = static_cast<std::uint32_t>(std::min<std::uint64_t>(sizes.min_mb, cap));
    sizes.max_mb = static_cast<std::uint32_t>(std::min<std::uint64_t>(sizes.max_mb, cap));
  }
  return sizes;
}

}  // namespace services::java::memory
