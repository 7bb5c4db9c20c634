#pragma once
// Recursive folder copy: creates folders, follows links, overwrites existing files, never
// deletes anything and stops at the first error.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace infra::fs_copy {

// Asked about each link to a folder before it is followed; a message stops the copy with it.
using FolderLinkCheck =
    std::function<std::expected<void, std::string>(const std::filesystem::path&)>;

// Copies the tree under `source` into `target`. A link to a folder is copied as a real folder,
// except one that leads back to a folder being copied (that would recurse without end): it is
// skipped.
std::expected<void, std::string> copy_dir_recursive(const std::filesystem::path& source,
                                                    const std::filesystem::path& target,
                                                    const FolderLinkCheck& check_link = {});

// Copies one entry of a folder as copy_dir_recursive copies each of its entries: a folder (links
// followed) with its whole tree, anything else as one file over `target`, whose folder is made
// first. The messages are copy_dir_recursive's.
std::expected<void, std::string> copy_entry(const std::filesystem::path& source,
                                            const std::filesystem::path& target,
                                            const FolderLinkCheck& check_link = {});

// Copies one file's bytes over `target`, replacing it: copied to a temporary file beside it and
// renamed over it, so a failed copy leaves the old target whole. When both name the same file
// (the same device and inode) the file is left as it is and that counts as copied. The error is
// the system's text.
std::expected<void, std::string> copy_file_replacing(const std::filesystem::path& source,
                                                     const std::filesystem::path& target);

}  // namespace infra::fs_copy
