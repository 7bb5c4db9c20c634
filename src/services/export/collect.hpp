#pragma once
// Turning the user's ticks and ignore patterns into the exact files of an export.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace services::build_export {

struct CollectedFile {
  std::filesystem::path absolute;
  std::string relative;    // to_rel_slash of the build folder
  std::uint64_t size = 0;  // when collected

  bool operator==(const CollectedFile&) const = default;
};

// What an instance carries that no one else can use, left out of every .mrpack.
extern const std::vector<std::string> MRPACK_DEFAULT_IGNORES;

// For "mrpack" the default ignores, then the user's patterns trimmed, without blanks and
// without repeats of anything before them.
std::vector<std::string> merge_ignores(const std::vector<std::string>& user_patterns,
                                       std::string_view format);

// The selected files and the files below the selected folders that no pattern excludes, sorted
// by relative path, each once. Entries that leave the build folder or no longer exist are left
// out, and so are the program's own temporary files; an excluded folder is not walked. In a
// walked folder a link to a file of the build is that file under the link's name, and a link to
// a folder is not followed. A file of a walked folder that cannot be exported, because its
// relative path is not UTF-8 or it is a link to a file outside the build, is left out too, and
// named in `left_out` (sorted, invalid bytes replaced) unless a pattern excludes it.
std::expected<std::vector<CollectedFile>, std::string> collect_files(
    const std::filesystem::path& root, const std::vector<std::string>& selected,
    const std::vector<std::string>& ignore_patterns, std::vector<std::string>* left_out = nullptr);

}  // namespace services::build_export
