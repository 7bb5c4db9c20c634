#pragma once
// Whole-buffer gzip decoding, for servers that send a compressed body although identity was
// asked for.
#include <expected>
#include <string>
#include <string_view>

#include "infra/unpack_bounds.hpp"

namespace services::game::runtime::downloads {

inline bool starts_with_gzip_signature(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
         static_cast<unsigned char>(bytes[1]) == 0x8B;
}

// What a compressed Forge installer may inflate to: the installer jar itself, some MiB.
inline constexpr infra::unpack::Limits GZIP_UNPACK_LIMITS{.max_total_bytes = 256ull << 20,
                                                          .max_entries = 1};

// The decompressed content, counted against `budget`; the error is the decoder's text or the
// budget's refusal.
std::expected<std::string, std::string> gunzip(std::string_view compressed,
                                               infra::unpack::Budget& budget);

}  // namespace services::game::runtime::downloads
