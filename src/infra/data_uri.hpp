#pragma once
// Images handed to the page as "data:{type};base64,{bytes}", the type chosen by the file name.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "infra/body_bounds.hpp"

namespace infra::data_uri {

// By the extension, ASCII lower-cased: jpg/jpeg, webp, gif; anything else (none, or not UTF-8)
// is PNG.
std::string_view image_media_type(const std::filesystem::path& path);

std::string encode(std::string_view media_type, std::string_view bytes);

// The whole file as a data URI of its extension's type; fails with the system's error text, or
// refuses a file past the bound of its kind.
std::expected<std::string, std::string> image_file(const std::filesystem::path& path,
                                                   body_bounds::File kind);

}  // namespace infra::data_uri
