#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Whole-file replacement for the launcher's state files, with the previous contents kept
// beside the target as "<path>.bak".
namespace infra::fs_atomic {

// Writes `contents` to a temporary file next to `path`, flushes it to disk, moves the current
// file (if any) to its backup and renames the temporary file into place.
std::expected<void, std::string> write_atomic(const std::filesystem::path& path,
                                              std::string contents);

// Writes `contents` to a temporary file next to `path`, flushes it and renames it over the path,
// keeping no backup: a reader sees the old file or the new one, never a torn one. Creates the
// parent folder. The error is the system's text.
std::expected<void, std::string> write_replacing(const std::filesystem::path& path,
                                                 std::string_view contents);
// The same without a backup: a temporary file beside `path`, flushed to disk, renamed over it.
// The parent folder must exist; the error is the system's text.
std::expected<void, std::string> replace_whole(const std::filesystem::path& path,
                                               std::string_view contents);

// "<path>.bak": the path's text with ".bak" appended. Touches no file.
std::filesystem::path backup_path_for(const std::filesystem::path& path);

// The file's text, or its backup's when the file is missing, unreadable, not UTF-8 or blank.
std::optional<std::string> read_to_string_with_backup(const std::filesystem::path& path);

}  // namespace infra::fs_atomic
