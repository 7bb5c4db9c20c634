#pragma once
// Reinstalling runtimes on the user's request: the chosen majors, every local runtime, or the
// default set when there is none.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "infra/file_lock.hpp"
#include "models/java.hpp"

namespace java_runtime {

// Holds JAVA_INSTALL_LOCK throughout, waiting for another install of this process or of another
// under `watch`. Answers the installed runtimes afterwards; the first failing install ends it
// with that install's message.
std::expected<std::vector<models::java::JavaRuntimeInfo>, std::string> reinstall_java_runtimes(
    const std::filesystem::path& game_root, const std::optional<std::vector<std::uint8_t>>& majors,
    const infra::file_lock::WaitWatch& watch);

}  // namespace java_runtime
