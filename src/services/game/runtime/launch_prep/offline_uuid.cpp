#include "services/game/runtime/launch_prep/offline_uuid.hpp"

#include <bit>
#include <cinttypes>
#include <cstdio>

namespace services::game::runtime::launch_prep {
namespace {

struct SipState {
  std::uint64_t v0 = 0x736f6d6570736575ULL;
  std::uint64_t v1 = 0x646f72616e646f6dULL;
  std::uint64_t v2 = 0x6c7967656e657261ULL;
  std::uint64_t v3 = 0x7465646279746573ULL;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  void compress(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

std::uint64_t load_le(const unsigned char* p, std::size_t n) {
  std::uint64_t m = 0;
  for (std::size_t i = 0; i < n; ++i) m |= std::uint64_t{p[i]} << (8 * i);
  return m;
}

}  // namespace

std::uint64_t siphash13(std::string_view bytes) {
  // The key halves are zero, so the initial state is the constants themselves.
  SipState s;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t full = bytes.size() / 8 * 8;
  for (std::size_t i = 0; i < full; i += 8) s.compress(load_le(p + i, 8));
  const std::uint64_t last =
      load_le(p + full, bytes.size() - full) | (std::uint64_t{bytes.size() & 0xff} << 56);
  s.compress(last);
  s.v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::string offline_uuid_from_username(std::string_view name) {
  std::string message = "OfflinePlayer:";
  message += name;
  message += '\xff';  // the terminator a hashed string carries
  const std::uint64_t t = siphash13(message);
  char out[40];
  std::snprintf(out, sizeof out,
                "%08" PRIx64 "-%04" PRIx64 "-4%03" PRIx64 "-%04" PRIx64 "-%012" PRIx64, t >> 32,
                (t >> 16) & 0xfff, (t >> 12) & 0xfff, ((t >> 48) & 0x3fff) | 0x8000,
                t & std::uint64_t{0xffffffffffff});
  return out;
}

}  // namespace services::game::runtime::launch_prep
