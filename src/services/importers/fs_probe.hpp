#pragma once
// The small file-system tests of the importers. Tests follow links; a path that cannot be
// examined is neither a folder nor a file. Other launchers' files are only ever read.
#include <filesystem>
#include <string>
#include <string_view>

namespace services::importers {

// The last component as UTF-8; empty when there is none or it is not valid UTF-8.
std::string name_of(const std::filesystem::path& p);
// The last component with ill-formed UTF-8 replaced by U+FFFD.
std::string lossy_name_of(const std::filesystem::path& p);
// The whole path as text; empty when it is not valid UTF-8.
std::string text_of(const std::filesystem::path& p);

// The name of `p` equals `word` once ASCII capitals are made small.
bool name_is(const std::filesystem::path& p, std::string_view word);

// `p` without trailing separators or "." components ("a/b/" and "a/b/." are "a/b").
std::filesystem::path tidy(const std::filesystem::path& p);
// A path has a parent when it has a last component to climb from (not "/" and not ".."); the
// parent of a bare relative name is the empty path, as for any relative folder.
bool has_parent(const std::filesystem::path& p);
std::filesystem::path parent_of(const std::filesystem::path& p);

}  // namespace services::importers
