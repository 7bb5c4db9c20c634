#pragma once
// The build folder as a tree the user ticks files in. Nothing is hidden here: the ignore
// patterns apply only when the selection is collected.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "services/export/records.hpp"

namespace services::build_export {

// The entries of `folder`, recursively, each level in lower-case name order (folders and files
// mixed). Symbolic links and special files are left out; an unreadable folder fails the whole
// listing with the system's text.
std::expected<std::vector<FileNode>, std::string> scan_dir(const std::filesystem::path& root,
                                                           const std::filesystem::path& folder);

// The folder of an instance id, "Папка не найдена" when there is none.
std::expected<std::filesystem::path, std::string> existing_build_folder(std::string_view build_id);

// The tree of the instance's folder (the folder itself is not a node).
std::expected<std::vector<FileNode>, std::string> list_build_files(std::string_view build_id);

}  // namespace services::build_export
