#pragma once
// The relative path every step of an export uses: "/"-separated, below the build folder.
#include <expected>
#include <filesystem>
#include <string>

namespace services::build_export {

// The path below `root`, "\" turned into "/" and leading "./" dropped; "." for the root itself.
// "Bad prefix" when the path is not under the root, "Invalid UTF-8" when it is not text.
std::expected<std::string, std::string> to_rel_slash(const std::filesystem::path& root,
                                                     const std::filesystem::path& path);

}  // namespace services::build_export
