#pragma once
// Gzip decoding of a downloaded file, for servers that send a compressed body although identity
// was asked for.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "infra/temp_file.hpp"
#include "infra/unpack_bounds.hpp"
#include "services/game/runtime/downloads/bounds.hpp"

namespace services::game::runtime::downloads {

inline bool starts_with_gzip_signature(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
         static_cast<unsigned char>(bytes[1]) == 0x8B;
}

// What a compressed Forge installer may inflate to: no more than an installer may be.
inline constexpr infra::unpack::Limits GZIP_UNPACK_LIMITS{
    .max_total_bytes = MAX_FORGE_INSTALLER_BYTES, .max_entries = 1};

struct GunzipError {
  bool write = false;   // `out` could not be written (the system's text), else the decoding failed
  std::string message;  // the decoder's text or the budget's refusal
};

// Streams the decompressed content of the file at `compressed` into `out`, counted against
// `budget`, closes `out` and gives its size.
std::expected<std::uint64_t, GunzipError> gunzip_file(const std::filesystem::path& compressed,
                                                      infra::TempFile& out,
                                                      infra::unpack::Budget& budget);

}  // namespace services::game::runtime::downloads
