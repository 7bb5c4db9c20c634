#pragma once
// Reads a whole file of /proc. Such a file can vanish between its opening and its reading (the
// process ends), so every failure, a failed read included, is an absent answer, never a throw.
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

std::optional<std::string> read_proc_file(const std::filesystem::path& path);

}  // namespace platform
