#pragma once
// Where the running program's executable lies.
#include <filesystem>
#include <optional>

namespace platform {

// Absolute path of the running executable; none when the system does not tell.
std::optional<std::filesystem::path> executable_path();

}  // namespace platform
