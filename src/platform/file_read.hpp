#pragma once
// Reading a file that may be anything a path can name. It is opened without waiting, so that a
// pipe nothing writes to, a device or a socket is refused at once instead of blocking the
// reader; a regular file is then read whole within a bound, or block by block.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform::file_read {

enum class Refusal : std::uint8_t {
  system,       // the system refused a call: `code` holds its errno (a folder: EISDIR)
  not_regular,  // a pipe, a device or a socket
  too_large,    // more bytes came than the bound allows
};

struct ReadError {
  Refusal refusal = Refusal::system;
  int code = 0;
};

// A descriptor of the regular file at `path` (links followed), open for reading in blocking
// mode, which the caller closes.
std::expected<int, ReadError> open_regular(const std::filesystem::path& path);

// The file's bytes, or too_large once more than `max_bytes` came: the buffer never holds more
// than the bound and one byte, whatever size the file reported when it was opened (a /proc file
// reports none, a file may grow while it is read).
std::expected<std::string, ReadError> read_up_to(const std::filesystem::path& path,
                                                 std::uint64_t max_bytes);

// Every byte of the file, handed on in blocks of at most 256 KiB as they are read.
using Block = std::function<void(std::string_view)>;
std::expected<void, ReadError> read_in_blocks(const std::filesystem::path& path,
                                              const Block& block);

// The words of a refusal, as every reader of a file gives them, in this layer and above: "Файл
// {path} не является обычным файлом", "Файл {path} больше {bound}" (`bound` as size_text gives
// it), or the system's text.
std::string message(const ReadError& error, const std::filesystem::path& path, std::uint64_t bound);

// A bound in bytes as messages give it: "8 ГиБ", "512 МиБ", "64 КиБ" when it is a whole number
// of them, else "N байт".
std::string size_text(std::uint64_t bytes);

}  // namespace platform::file_read
