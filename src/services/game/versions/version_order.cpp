/*
 * Splits version texts into numbers, orders them newest first and reads a release channel from
 * their wording. Sorting relies on the comparison, which in turn relies on the number splitting.
 */
#include "services/game/versions/version_order.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace services::game::versions {
std::vector<std::uint32_t> numeric_pieces(std::string_view text, std::string_view separators) {
  std::vector<std::uint32_t> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(start, end - start);
    std::uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // A skipped piece leaves no gap, so "21.x.5" yields 21 and 5.
    if (!piece.empty() && ec == std::errc{} && ptr == piece.data() + piece.size())
      out.push_back(value);
    start = end + 1;
  }
  return out;
}

std::strong_ordering cmp_dot_version_desc(std::string_view a, std::string_view b) {
  const auto na = numeric_pieces(a, ".-+");
  const auto nb = numeric_pieces(b, ".-+");
  const std::size_t n = std::max(na.size(), nb.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t x = i < na.size() ? na[i] : 0;
    const std::uint32_t y = i < nb.size() ? nb[i] : 0;
    // The operands are swapped to rank larger first: for 21.10.5 against 21.9.1 this is 9 <=> 10,
    // which is less, so 21.10.5 comes first.
    if (x != y) return y <=> x;
  }
  // Breaking ties by text leaves only identical texts equal, which puts duplicates side by side
  // for std::unique in dedupe_sort_versions.
  return b <=> a;
}

void dedupe_sort_versions(std::vector<std::string>& versions) {
  std::stable_sort(versions.begin(), versions.end(),
                   [](const std::string& a, const std::string& b) {
                     return cmp_dot_version_desc(a, b) == std::strong_ordering::less;
                   });
  versions.erase(std::unique(versions.begin(), versions.end()), versions.end());
}

std::optional<LoaderVersionChannel> channel_from_version_string(std::string_view version) {
  const std::string v = ascii_lower(version);
  // Alpha is tested first, so a build naming both "alpha" and "snapshot" is alpha.
  if (v.find("alpha") != std::string::npos) return LoaderVersionChannel::alpha;
  for (std::string_view marker : {"beta", "snapshot", "-rc", "pre"})
    if (v.find(marker) != std::string::npos) return LoaderVersionChannel::beta;
  return std::nullopt;
}

}  // namespace services::game::versions
