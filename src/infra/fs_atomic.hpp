#pragma once

#include <expected>
#include <filesystem>
#include <functional>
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
// Whether a write waits until its bytes are on the disk before it renames them into place.
enum class Flush {
  to_disk,
  // Left to the system: for a document fetched again when lost, written as an installation
  // ends, where a flush would wait for the whole installation's data to reach the disk.
  none,
};

// The same without a backup: a temporary file beside `path`, flushed to disk unless told not to,
// renamed over it. The parent folder must exist; the error is the system's text.
std::expected<void, std::string> replace_whole(const std::filesystem::path& path,
                                               std::string_view contents,
                                               Flush flush = Flush::to_disk);

// "<path>.bak": the path's text with ".bak" appended. Touches no file.
std::filesystem::path backup_path_for(const std::filesystem::path& path);

// The file's text, or its backup's when the file is missing, unreadable, not UTF-8 or blank.
std::optional<std::string> read_to_string_with_backup(const std::filesystem::path& path);

// Whether a text is a good copy of a state file (it parses as its record).
using TextCheck = std::function<bool(std::string_view)>;

// As read_to_string_with_backup, but a file whose text fails the check counts as unreadable
// too, so a file damaged by a crash or an editor falls back to its backup.
std::optional<std::string> read_checked_with_backup(const std::filesystem::path& path,
                                                    const TextCheck& good);

// As write_atomic, except that a backup that passes the check is never replaced by a current
// file that does not: then the current file alone is replaced and the backup kept, so the last
// good contents survive a save over a damaged file.
std::expected<void, std::string> write_atomic_keeping_good_backup(const std::filesystem::path& path,
                                                                  std::string contents,
                                                                  const TextCheck& good);

}  // namespace infra::fs_atomic
