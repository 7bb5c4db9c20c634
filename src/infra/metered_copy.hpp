#pragma once
// One file's bytes copied in chunks, each told to a copy meter, with the meter's cancel looked
// at between them: a copy of a large file shows its progress and stops on a cancel within a
// chunk. A disk that fills says so in its own words, not as an input/output error.
#include <expected>
#include <filesystem>
#include <string>

#include "infra/copy_meter.hpp"

namespace infra {

// The message of a write that found no room left on its disk.
inline constexpr std::string_view DISK_FULL = "на диске закончилось место";

// The system's text for `error`, but DISK_FULL for a full disk or quota.
std::string copy_error_text(int error);

// Copies the bytes and permission bits of the regular file `source` into `target`, which must
// not exist (anything else at `source` is refused as not supported); the error is the system's
// text (copy_error_text), or COPY_CANCELLED. A copy cut short leaves `target` for the caller to
// remove.
std::expected<void, std::string> copy_file_metered(const std::filesystem::path& source,
                                                   const std::filesystem::path& target,
                                                   CopyMeter& meter);

}  // namespace infra
