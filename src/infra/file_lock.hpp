#pragma once
// The file system's locks on named files (platform/file_lock.hpp) held by an owned descriptor,
// with the system's text on failure. The file is created when missing and never removed: a lock
// file removed under its holders would let the next one lock a new file beside the old.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "infra/unique_fd.hpp"
#include "platform/file_lock.hpp"

namespace infra::file_lock {

using Kind = platform::file_lock::Kind;

// Waits until the lock is had; the error is the system's text.
std::expected<UniqueFd, std::string> lock(const std::filesystem::path& file, Kind kind);

// None when another holder keeps it from being had now.
std::expected<std::optional<UniqueFd>, std::string> try_lock(const std::filesystem::path& file,
                                                             Kind kind);

}  // namespace infra::file_lock
