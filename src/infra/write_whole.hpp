#pragma once
// Writing a fetched document to its place whole: into a temporary file beside it, then renamed,
// so a crash never leaves a half-written document that a later run would trust.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace infra {

// The error is the system's text.
std::expected<void, std::string> write_whole(const std::filesystem::path& path,
                                             std::string_view text);

}  // namespace infra
