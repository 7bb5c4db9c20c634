#pragma once
// The files of an instance folder that go into a backup, in a depth-first walk that follows
// links.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace services::game::profile_backups {

struct CollectedFile {
  std::filesystem::path full;
  std::string relative;  // with "/" between components
  std::uint64_t size = 0;
};

// Skips the top-level folders of should_skip_entry, a folder already on the current path (a
// link back to an ancestor), the `exclude` tree (where the backup itself is written) and the
// program's own temporary files (a download's, a write's) wherever they are.
std::expected<std::vector<CollectedFile>, std::string> collect_files(
    const std::filesystem::path& instance_folder,
    const std::optional<std::filesystem::path>& exclude = std::nullopt);

}  // namespace services::game::profile_backups
