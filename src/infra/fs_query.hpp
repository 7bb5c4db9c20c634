#pragma once
// Questions about a path that answer no when the path cannot be examined.
#include <filesystem>

namespace infra::fs_query {

// A regular file, links followed.
bool is_file(const std::filesystem::path& path);
// A regular file with an execute bit set, links followed: what can be started as it is.
bool is_executable_file(const std::filesystem::path& path);
// A folder, links followed.
bool is_folder(const std::filesystem::path& path);
// Something there, links followed: a dangling link is nothing.
bool exists(const std::filesystem::path& path);
// Anything at all, a dangling link included.
bool anything_at(const std::filesystem::path& path);

}  // namespace infra::fs_query
