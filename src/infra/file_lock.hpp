#pragma once
// Locks of the file system on a named file (flock), so that processes, and threads of one
// process, exclude each other: shared or exclusive, waited for or tried once. A lock is held for
// as long as its descriptor is open. The file is created when missing and never removed: a lock
// file removed under its holders would let the next one lock a new file beside the old.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "infra/unique_fd.hpp"

namespace infra::file_lock {

enum class Kind { shared, exclusive };

// Waits until the lock is had; the error is the system's text.
std::expected<UniqueFd, std::string> lock(const std::filesystem::path& file, Kind kind);

// None when another holder keeps it from being had now.
std::expected<std::optional<UniqueFd>, std::string> try_lock(const std::filesystem::path& file,
                                                             Kind kind);

}  // namespace infra::file_lock
