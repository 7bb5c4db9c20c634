#pragma once
// Java installations the user already has (JAVA_HOME and the search path), and the major
// version of any Java executable, read from its "-version" output.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/java.hpp"

namespace services::java::detect {

using models::java::JavaRuntimeInfo;

// A healthy JVM answers "-version" in well under a second; past this the probe gives up and
// kills it, so a broken or hanging executable cannot stall a launch.
inline constexpr std::chrono::milliseconds PROBE_TIME_LIMIT{20000};

// Runs `path -version` once; the record carries the first line it printed (standard error
// first, else standard output), trimmed. Nothing when it cannot start, prints nothing, or does
// not end within the limit. The exit status does not matter.
std::optional<JavaRuntimeInfo> detect_java_version(
    std::string_view path, std::string_view source,
    std::chrono::milliseconds time_limit = PROBE_TIME_LIMIT);

// The major of the quoted version in a version line: "1.8.0_402" is 8, "21.0.2" is 21.
std::optional<std::uint8_t> parse_java_major(std::string_view version_line);

std::optional<std::uint8_t> detect_java_major_version(
    std::string_view path, std::chrono::milliseconds time_limit = PROBE_TIME_LIMIT);

// The JAVA_HOME entry (when its bin/java exists and answers), then the first "java" of the
// search path, each by the absolute path of its executable with links followed; one
// installation found both ways is listed once.
std::vector<JavaRuntimeInfo> detect_java_runtimes();

}  // namespace services::java::detect
