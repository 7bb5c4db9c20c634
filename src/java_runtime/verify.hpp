#pragma once
// Checking installed runtimes against their components' manifests, without changing anything.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "java_runtime/manifest.hpp"
#include "models/java.hpp"

namespace java_runtime {

struct FileCounts {
  std::uint32_t checked = 0;
  std::uint32_t missing = 0;
  std::uint32_t corrupted = 0;
  bool operator==(const FileCounts&) const = default;
};

// Files (by size and SHA-1) and directories of the manifest; links are not counted, entries
// that would leave the folder are skipped.
FileCounts verify_runtime_files(const std::filesystem::path& runtime_folder,
                                const std::map<std::string, FileEntry>& files);

// Every local runtime folder (those of `majors` when given) against its manifest, plus one
// corrupted file for each whose Java home is not ready. Holds no lock and writes nothing.
std::expected<models::java::JavaIntegrityCheckResult, std::string> verify_installed_java_runtimes(
    const std::filesystem::path& game_root, const std::optional<std::vector<std::uint8_t>>& majors);

}  // namespace java_runtime
