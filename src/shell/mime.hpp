#pragma once
// The MIME type of a served file: pictures and sounds by their content, the page's text files
// by their extension, anything else as bytes.
#include <span>
#include <string_view>

namespace shell::mime {

std::string_view mime_type(std::string_view path, std::span<const unsigned char> content);

}  // namespace shell::mime
