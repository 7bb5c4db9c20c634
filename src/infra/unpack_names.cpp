/*
 * Keeps a bitmap of fold keys that can rule a name out without touching the disk, and walks a path
 * from its root down through folder listings to learn its stored spelling. The filter takes the
 * key of a whole path below the root, while the walk computes one key for each component. Bits are
 * shared between keys, so one key cannot be taken out alone.
 */
#include "infra/unpack_names.hpp"

#include "infra/disk_calls.hpp"
#include "infra/name_fold.hpp"

namespace infra::unpack {
namespace {

// 64 KiB of bits with three probes: under one false "maybe" in a hundred thousand for packs of
// a few thousand names, a few in a hundred at the entry bound.
constexpr std::size_t WORDS = 8192;
constexpr std::size_t BITS = WORDS * 64;
constexpr int PROBES = 3;

std::size_t probe(std::uint64_t key, int i) {
  // Two halves of one well-mixed key give the probes (double hashing).
  std::uint64_t mixed = key * 0x9E3779B97F4A7C15ull;
  mixed ^= mixed >> 29;
  // The odd step shares no factor with BITS, a power of two, so the three probes of a key are
  // distinct bits.
  const std::uint64_t step = (mixed >> 32) | 1;
  return static_cast<std::size_t>((mixed + static_cast<std::uint64_t>(i) * step) % BITS);
}

}  // namespace

void PlacedKeys::add(std::uint64_t key) {
  if (bits_.empty()) bits_.assign(WORDS, 0);
  for (int i = 0; i < PROBES; ++i) {
    const std::size_t bit = probe(key, i);
    // Bit 130 is bit 2 of word 2.
    bits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
}

bool PlacedKeys::may_hold(std::uint64_t key) const {
  if (bits_.empty()) return false;
  for (int i = 0; i < PROBES; ++i) {
    const std::size_t bit = probe(key, i);
    if ((bits_[bit / 64] & (std::uint64_t{1} << (bit % 64))) == 0) return false;
  }
  return true;
}

std::optional<std::string> stored_spelling(std::string_view root, std::string_view path) {
  if (!path.starts_with(root)) return std::nullopt;
  std::string stored(root);
  std::string_view rest = path.substr(root.size());
  while (!rest.empty()) {
    const auto cut = rest.find('/');
    const std::string_view component = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    // A doubled or leading slash adds at most one separator: root /m with /m//a gives /m/a.
    if (component.empty()) {
      if (!stored.ends_with('/')) stored.push_back('/');
      continue;
    }
    const std::uint64_t key = name_fold_key(component);
    std::optional<std::string> spelled;
    bool exact = false;
    bool several = false;
    const int listed = disk_calls::current().list(stored.c_str(), [&](std::string_view name) {
      if (name == component) {
        exact = true;
        return false;
      }
      if (name_fold_key(name) != key) return true;
      several = several || spelled.has_value();
      spelled = std::string(name);
      return true;
    });
    if (listed != 0) return std::nullopt;
    if (exact) spelled = std::string(component);
    // An exact match wins even after several others: Case.txt and CASE.txt listed before case.txt
    // still give case.txt.
    if (!spelled || (several && !exact)) return std::nullopt;
    if (!stored.ends_with('/')) stored.push_back('/');
    stored += *spelled;
  }
  return stored;
}

}  // namespace infra::unpack
