#pragma once
// Whole-buffer gzip decoding, for servers that send a compressed body although identity was
// asked for.
#include <expected>
#include <string>
#include <string_view>

namespace services::game::runtime::downloads {

inline bool starts_with_gzip_signature(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
         static_cast<unsigned char>(bytes[1]) == 0x8B;
}

// The decompressed content; the error is the decoder's text.
std::expected<std::string, std::string> gunzip(std::string_view compressed);

}  // namespace services::game::runtime::downloads
