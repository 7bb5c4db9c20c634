#pragma once
// Base64 with the standard alphabet ("+" and "/", padded with "=").
#include <optional>
#include <string>
#include <string_view>

namespace infra::base64 {

std::string encode(std::string_view bytes);
// None when the text is not padded Base64.
std::optional<std::string> decode(std::string_view text);

}  // namespace infra::base64
