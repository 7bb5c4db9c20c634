#pragma once
// What lies in the runtimes folder: the complete installs for the interface, and every folder
// that names a runtime (complete or not) for verification and reinstall.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "java_runtime/known_runtimes.hpp"
#include "models/java.hpp"

namespace java_runtime {

// Complete installs, highest major first ("Java {major}", "Mojang runtime"). Fails with the
// system's text when the folder cannot be read.
std::expected<std::vector<models::java::JavaRuntimeInfo>, std::string> list_installed_runtimes(
    const std::filesystem::path& game_root);

// Every folder whose name parses, without any readiness test; highest major first, then by
// component.
std::expected<std::vector<RuntimeSpec>, std::string> list_local_runtime_specs(
    const std::filesystem::path& game_root);

}  // namespace java_runtime
