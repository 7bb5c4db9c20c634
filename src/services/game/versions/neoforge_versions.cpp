/*
 * Translates between NeoForge build numbers and game versions by text alone, with no lookup. A
 * build is cut at its first "+" or "-", split at dots, and its leading numbers are turned into a
 * game version. Matching a build to a game version and naming a snapshot for installation both
 * start from that translation. Text that does not fit gives none, no match or the caller's
 * fallback, never an error.
 */
#include "services/game/versions/neoforge_versions.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "infra/text.hpp"

namespace services::game::versions {
namespace {

std::string_view cut_at_plus_or_minus(std::string_view v) {
  const std::size_t cut = v.find_first_of("+-");
  return cut == std::string_view::npos ? v : v.substr(0, cut);
}

// Empty pieces are dropped, so "21..1" splits like "21.1". The returned views point into `text`,
// which must outlive them.
std::vector<std::string_view> split_non_empty(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::optional<std::uint32_t> read_u32(std::string_view piece) {
  std::uint32_t value = 0;
  const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // The whole piece must be consumed, which refuses "12a"; a number too large for 32 bits sets ec
  // and gives none instead of wrapping.
  if (piece.empty() || ec != std::errc{} || ptr != piece.data() + piece.size()) return std::nullopt;
  return value;
}

bool all_ascii_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<std::uint32_t> read_digits_u32(std::string_view piece) {
  if (!all_ascii_digits(piece)) return std::nullopt;
  return read_u32(piece);
}

// 1.21 and 1.21.0 name one release; 1.21 and 1.21.1 do not. Ids that are not all numbers
// (snapshots, pre-releases) match only as written.
bool same_release(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const auto pa = split_non_empty(a, '.');
  const auto pb = split_non_empty(b, '.');
  // Runs to the longer list with 0 for missing pieces: 1.21 against 1.21.0 compares 1, 21 and 0
  // and matches, while 1.21.1 fails on its last piece.
  for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    const auto x = i < pa.size() ? read_digits_u32(pa[i]) : std::optional<std::uint32_t>(0);
    const auto y = i < pb.size() ? read_digits_u32(pb[i]) : std::optional<std::uint32_t>(0);
    if (!x || !y || *x != *y) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> parse_neoforge_mc_version(std::string_view build) {
  const std::string_view base = infra::text::trim(cut_at_plus_or_minus(build));
  const auto pieces = split_non_empty(base, '.');
  if (pieces.size() < 2) return std::nullopt;
  const auto x = read_digits_u32(pieces[0]);
  const auto y = read_digits_u32(pieces[1]);
  if (!x || !y) return std::nullopt;
  // A first release has no ".0" in its id: 21.0.x is for 1.21 and 26.1.0.x for 26.1, the ids
  // the version manifest lists.
  auto release = [](std::string line, std::uint32_t hotfix) {
    return hotfix == 0 ? line : line + "." + std::to_string(hotfix);
  };
  // Up to 25 the first number is the game's minor version: 21.1.77 gives "1.21" and then ".1", and
  // 21.0.167 gives plain "1.21".
  if (*x <= 25) return release("1." + std::to_string(*x), *y);
  const std::string line = std::to_string(*x) + "." + std::to_string(*y);
  if (pieces.size() == 2) return line;
  const auto z = read_u32(pieces[2]);
  if (!z) return std::nullopt;
  return release(line, *z);
}

bool neoforge_build_matches_mc(std::string_view build, std::string_view game_version) {
  const auto mc = parse_neoforge_mc_version(build);
  return mc && same_release(*mc, game_version);
}

std::string neoforge_minecraft_version_for_install(std::string_view build,
                                                   std::string_view fallback) {
  static constexpr std::string_view marker = "+snapshot-";
  const std::size_t at = build.rfind(marker);
  if (at == std::string_view::npos) return std::string(fallback);
  const std::string_view n = infra::text::trim(build.substr(at + marker.size()));
  if (!all_ascii_digits(n)) return std::string(fallback);
  // The number after the marker is gone from this result, because parsing cuts at the first "+" or
  // "-"; that is why it was read from the build beforehand.
  const auto mc = parse_neoforge_mc_version(build);
  if (!mc) return std::string(fallback);
  const auto pieces = split_non_empty(*mc, '.');
  if (pieces.size() < 2) return std::string(fallback);
  return std::string(pieces[0]) + "." + std::string(pieces[1]) + "-snapshot-" + std::string(n);
}

}  // namespace services::game::versions
