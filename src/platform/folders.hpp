#pragma once
// The user's folders as the launcher sees them. The macOS names map to the XDG folders:
// Application Support -> $XDG_DATA_HOME, Caches -> $XDG_CACHE_HOME, the configuration folder ->
// $XDG_CONFIG_HOME, Desktop and Downloads -> the XDG desktop and download folders.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

// The most "user-dirs.dirs" may hold: xdg-user-dirs writes a dozen lines. A larger one, or one
// that is no regular file, is left unread (said on stderr) and the folders under $HOME are taken.
inline constexpr std::uint64_t MAX_USER_DIRS_FILE_BYTES = 64ull << 10;

std::optional<std::filesystem::path> home_dir();
std::optional<std::filesystem::path> data_dir();    // per-user application data
std::optional<std::filesystem::path> cache_dir();   // per-user caches
std::optional<std::filesystem::path> config_dir();  // per-user configuration
std::optional<std::filesystem::path> desktop_dir();
std::optional<std::filesystem::path> download_dir();

}  // namespace platform
