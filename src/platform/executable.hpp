#pragma once
// Where the running program's executable lies.
#include <filesystem>
#include <optional>

namespace platform {

// Absolute path of the running executable; none when the system does not tell.
std::optional<std::filesystem::path> executable_path();

// The program's resource folder: "resources" beside the executable, where the build and the
// install put the files that ship with it (the example themes). None without an executable path.
std::optional<std::filesystem::path> resource_dir();

}  // namespace platform
