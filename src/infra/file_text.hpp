#pragma once
// Reading one file from disk: whole, as bytes or as UTF-8 text, within the bound of its kind
// (`infra::body_bounds::File`), or block by block for a file of any size. Only a regular file is
// read: a pipe, a device or a socket is refused at once ("Файл {path} не является обычным
// файлом"), never waited on. Other failures carry the system's error text.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "infra/body_bounds.hpp"
#include "infra/unique_fd.hpp"

namespace infra::file_text {

using body_bounds::File;

// The file's bytes as they are. A file larger than its kind's bound is refused ("Файл {path}
// больше {bound}") without being read whole, also when it grows after its size was taken or
// reports none (a /proc file): the read never holds more than the bound and one byte.
std::expected<std::string, std::string> read_bytes(const std::filesystem::path& path, File kind);

// The same, and the bytes must be UTF-8.
std::expected<std::string, std::string> read_text(const std::filesystem::path& path, File kind);

// The refusals of a file past its kind's bound and of one that is not a regular file, as the
// reads give them, for a caller whose own message tells those cases apart.
std::string too_large(const std::filesystem::path& path, File kind);
std::string not_regular(const std::filesystem::path& path);

// Every byte of the file, handed on in blocks of at most 256 KiB as they are read, for a file
// that is hashed or scanned rather than held.
using Block = std::function<void(std::string_view)>;
std::expected<void, std::string> read_in_blocks(const std::filesystem::path& path,
                                                const Block& block);

// The regular file at `path` open for reading, for a reader of its own (an archive's): refused
// as the reads above refuse it. Closed through the process's table of held locks
// (platform::file_lock::close_beside), so that reading a file this process holds never lets
// its lock go.
std::expected<UniqueFd, std::string> open_regular(const std::filesystem::path& path);

}  // namespace infra::file_text
