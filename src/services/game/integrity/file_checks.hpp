#pragma once
// Checking many files against their published SHA-1 sums. Files with a usable sum are hashed in
// parallel (as many at once as the machine has cores), each read in blocks, never whole.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace services::game::integrity {

struct FileCheck {
  // None when the description names a path that would leave its folder: such a file cannot
  // belong to the installation and counts as corrupted.
  std::optional<std::filesystem::path> path;
  std::optional<std::string> expected_sha1;
};

struct FileCounts {
  std::uint64_t checked = 0;
  std::uint64_t missing = 0;
  std::uint64_t corrupted = 0;
};

// The sum as compared: trimmed, ASCII capitals made small; none unless exactly 40 characters.
std::optional<std::string> usable_sha1(const std::optional<std::string>& published);

// Counts every check once; the same file listed twice counts twice.
FileCounts check_files(const std::vector<FileCheck>& checks, std::size_t parallelism);

// The number of hashing workers: one per core.
std::size_t hashing_parallelism();

}  // namespace services::game::integrity
