#pragma once
// Recursive folder copy: creates folders, follows links, overwrites existing files, never
// deletes anything and stops at the first error.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "infra/copy_meter.hpp"

namespace infra::fs_copy {

// Asked about each link to a folder before it is followed; a message stops the copy with it.
using FolderLinkCheck =
    std::function<std::expected<void, std::string>(const std::filesystem::path&)>;

// What a copy does with two entries of one folder whose names the target's disk may take for one
// (letter case on FAT or exFAT): copies them as they come, the later over the earlier, or first
// asks the disk and refuses the copy, naming both, where they would become one file.
enum class Spellings { as_they_come, kept_apart };

// What a copy does with a link: copies what it leads to (a link to a folder as a real folder), or
// makes a link of the same text (a shared world stays shared).
enum class Links { followed, kept };

// Copies the tree under `source` into `target`. A link to a folder is copied as a real folder,
// except one that leads back to a folder being copied (that would recurse without end): it is
// skipped.
std::expected<void, std::string> copy_dir_recursive(const std::filesystem::path& source,
                                                    const std::filesystem::path& target,
                                                    const FolderLinkCheck& check_link = {},
                                                    Spellings spellings = Spellings::as_they_come);

// Copies one entry of a folder as copy_dir_recursive copies each of its entries: a folder (links
// followed) with its whole tree, anything else as one file over `target`, whose folder is made
// first. The messages are copy_dir_recursive's.
// With a meter, each file's bytes are told to it and its cancel ends the copy
// (COPY_CANCELLED, unprefixed).
std::expected<void, std::string> copy_entry(const std::filesystem::path& source,
                                            const std::filesystem::path& target,
                                            const FolderLinkCheck& check_link = {},
                                            Spellings spellings = Spellings::as_they_come,
                                            Links links = Links::followed,
                                            CopyMeter* meter = nullptr);

// The bytes and files a copy of `path` with Links::kept makes: regular files by their size, each
// link as one file of no bytes.
CopyCount measure_entry(const std::filesystem::path& path);

// Whether the disk of the folder `target`, which exists, keeps apart the entries of `source`
// named `names` once copied into it; where it would not, "Не удалось скопировать {from} → {to}:
// на этом диске это тот же файл, что и {other}". Only names that share a fold key cost a call to
// the disk.
std::expected<void, std::string> check_names_kept_apart(const std::filesystem::path& source,
                                                        const std::filesystem::path& target,
                                                        const std::vector<std::string>& names);

// Copies one file's bytes over `target`, replacing it: copied to a temporary file beside it and
// renamed over it, so a failed copy leaves the old target whole. When both name the same file
// (the same device and inode) the file is left as it is and that counts as copied. The error is
// the system's text, a full disk said as such (metered_copy.hpp). With a meter the bytes go in
// chunks told to it, and its cancel ends the copy.
std::expected<void, std::string> copy_file_replacing(const std::filesystem::path& source,
                                                     const std::filesystem::path& target,
                                                     CopyMeter* meter = nullptr);

}  // namespace infra::fs_copy
