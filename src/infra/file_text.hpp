#pragma once
// Reading one whole file as bytes or as UTF-8 text, with the system's error text on failure.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace infra::file_text {

// The file's bytes as they are; fails with the system error text.
std::expected<std::string, std::string> read_bytes(const std::filesystem::path& path);

// The file's contents; fails with the system error text, or when the bytes are not UTF-8.
std::expected<std::string, std::string> read_text(const std::filesystem::path& path);

// The same for a file that must not be larger than `max_bytes`: a larger one is refused, naming
// the file and the bound, without being read whole.
std::expected<std::string, std::string> read_text_at_most(const std::filesystem::path& path,
                                                          std::uint64_t max_bytes);

}  // namespace infra::file_text
