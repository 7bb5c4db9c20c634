#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding) for data URIs and bodies sent to the page.
#include <optional>
#include <string>
#include <string_view>

namespace infra::base64 {

std::string encode(std::string_view bytes);
// None when the text is not padded Base64.
std::optional<std::string> decode(std::string_view text);

}  // namespace infra::base64
