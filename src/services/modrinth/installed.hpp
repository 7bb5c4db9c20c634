#pragma once
// Which download targets a content folder already holds: an index from display name (the file
// name without ".disabled") to the SHA-1 of the file.
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "services/modrinth/types.hpp"

namespace services::modrinth::installed {

using InstalledIndex = std::map<std::string, std::string, std::less<>>;

// Regular files (links to files count) with UTF-8 names directly in the folder; sub-folders are
// not entered. A missing folder gives an empty index.
std::expected<InstalledIndex, std::string> index_content_dir_sha1(
    const std::filesystem::path& folder);

// A target whose file name is indexed is skipped when its SHA-1 matches (any ASCII case), or
// when it has none.
void mark_skipped_already_installed(std::vector<types::ModrinthDownloadTarget>& targets,
                                    const InstalledIndex& index);

}  // namespace services::modrinth::installed
