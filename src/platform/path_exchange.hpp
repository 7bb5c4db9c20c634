#pragma once
// Swapping two entries of the file system in one step: each name keeps naming something the
// whole time, so a crash or a power cut finds either the old pair or the swapped one.
#include <expected>
#include <filesystem>
#include <system_error>

namespace platform {

// Exchanges what `a` and `b` name (both must exist, folders or files). Fails with the system's
// error; not_supported (or invalid_argument, as some file systems say it) when the file system
// or the kernel cannot exchange names, and then nothing has changed.
std::expected<void, std::error_code> exchange_paths(const std::filesystem::path& a,
                                                    const std::filesystem::path& b);

// Whether an error of exchange_paths means the file system cannot do it at all.
bool exchange_unsupported(const std::error_code& error);

// Flushes a folder's own entries (the names it holds) to the disk.
std::expected<void, std::error_code> sync_folder(const std::filesystem::path& folder);

// Flushes a file's bytes to the disk.
std::expected<void, std::error_code> sync_file(const std::filesystem::path& file);

}  // namespace platform
