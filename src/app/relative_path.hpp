#pragma once
// The one check for a relative path taken from downloaded or imported text (a library's artifact
// path, a Maven path, an asset hash): it must stay inside the folder it is joined to.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace app::paths {

// `base` joined with `relative`. Refused when `relative` is empty, starts at a root, or has a
// ".." component; both "/" and "\" count as separators for that test, so a text written for
// another system cannot climb out either.
std::expected<std::filesystem::path, std::string> join_inside(const std::filesystem::path& base,
                                                              std::string_view relative);

}  // namespace app::paths
