#pragma once
// Reading one file from disk: whole, as bytes or as UTF-8 text, within the bound of its kind
// (`infra::body_bounds::File`), or block by block for a file of any size. Failures carry the
// system's error text.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "infra/body_bounds.hpp"

namespace infra::file_text {

using body_bounds::File;

// The file's bytes as they are. A file larger than its kind's bound is refused ("Файл {path}
// больше {bound}") without being read whole, also when it grows after its size was taken or
// reports none (a pipe, a /proc file): the read never holds more than the bound and one byte.
std::expected<std::string, std::string> read_bytes(const std::filesystem::path& path, File kind);

// The refusal of a file past its kind's bound, as read_bytes gives it, for a caller whose own
// message tells that case apart.
std::string too_large(const std::filesystem::path& path, File kind);

// The same, and the bytes must be UTF-8.
std::expected<std::string, std::string> read_text(const std::filesystem::path& path, File kind);

// Every byte of the file, handed on in blocks of at most 256 KiB as they are read, for a file
// that is hashed or scanned rather than held.
using Block = std::function<void(std::string_view)>;
std::expected<void, std::string> read_in_blocks(const std::filesystem::path& path,
                                                const Block& block);

}  // namespace infra::file_text
