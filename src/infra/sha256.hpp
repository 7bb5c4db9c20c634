#pragma once
// SHA-256 of bytes held in memory.
#include <string>
#include <string_view>

namespace infra::sha256 {

// 64 lower-case hexadecimal digits.
std::string hex_of(std::string_view bytes);

}  // namespace infra::sha256
