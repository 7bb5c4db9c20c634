#pragma once
// One rule for what the build tree never offers and an export never collects, at any depth: the
// tree shows what an export could take, so the two leave out the same files.
#include <filesystem>

namespace services::build_export {

// Whether a regular file is one of the program's own temporary or partial files (a download
// under way, a state file being saved): no build carries one.
bool is_never_exported(const std::filesystem::path& file);

}  // namespace services::build_export
