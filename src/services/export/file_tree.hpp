#pragma once
// The build folder as a tree the user ticks files in. Only the launcher's own entries are left
// out; the ignore patterns apply when the selection is collected.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "services/export/records.hpp"

namespace services::build_export {

// The entries of `folder`, recursively, each level in lower-case name order (folders and files
// mixed). A link to a file of the build is listed as that file under the link's name; other
// links, special files and the program's own temporary files (as an export leaves them out) are
// left out. An unreadable folder fails the whole listing with the system's text.
std::expected<std::vector<FileNode>, std::string> scan_dir(const std::filesystem::path& root,
                                                           const std::filesystem::path& folder);

// The folder of an instance id, "Папка не найдена" when there is none.
std::expected<std::filesystem::path, std::string> existing_build_folder(std::string_view build_id);

// The top-level entries of an instance folder that are the launcher's own (its state files and
// their saved copies, its caches, the last launch's arguments) or a loader's cache: nothing a
// build can carry, so the tree does not offer them.
extern const std::vector<std::string_view> LAUNCHER_OWN_ENTRIES;

// The tree of the instance's folder (the folder itself is not a node), without the launcher's
// own entries.
std::expected<std::vector<FileNode>, std::string> list_build_files(std::string_view build_id);

}  // namespace services::build_export
