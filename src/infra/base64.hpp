#pragma once
// Standard Base64 (RFC 4648 alphabet with "+" and "/", "=" padding).
#include <expected>
#include <string>
#include <string_view>

namespace infra::base64 {

std::string encode(std::string_view bytes);

// Strict decoding: the length is a multiple of four, padding is canonical and the bits left
// over in the last symbol are zero, so every byte string has exactly one accepted text. A
// failure describes the first fault ("invalid symbol '!' at offset 3").
std::expected<std::string, std::string> decode(std::string_view text);

}  // namespace infra::base64
