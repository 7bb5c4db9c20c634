#pragma once
// Checks and permission fixes on single runtime files.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace java_runtime {

// Whether a file already on disk matches its manifest entry and can stay. An expected size of
// 0 is not checked, but an empty file never passes; an empty SHA-1 passes any non-empty size.
// Fails with the system's text when the file cannot be opened.
std::expected<bool, std::string> verify_cache(const std::filesystem::path& path,
                                              std::uint64_t expected_size,
                                              std::string_view expected_sha1);

enum class Execute : bool { off, on };

// Sets or clears all three execute bits.
std::expected<void, std::string> set_executable(const std::filesystem::path& path, Execute execute);

// Sets the owner's execute bit when it is missing (with a note on standard error); fails with
// "Файл не найден: {path}" when there is no such file.
std::expected<void, std::string> ensure_executable(const std::filesystem::path& path);

}  // namespace java_runtime
