#pragma once
// Where a Mojang runtime lives under the game root and when it counts as installed:
// runtimes/{component}-java{major}, its java executable, its Java home, the readiness test and
// the completion marker.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "java_runtime/known_runtimes.hpp"

namespace java_runtime {

// Written, with the content "ok", only after a full install whose Java home passed readiness.
inline constexpr std::string_view INSTALL_MARKER = ".install-complete";

// game root / "runtimes"; callers resolve the game root from the settings.
std::filesystem::path runtimes_root(const std::filesystem::path& game_root);

// "{component}-java{major}".
std::string runtime_dir_name(std::string_view component, std::uint8_t major);

// runtimes_root / runtime_dir_name. The component comes from version JSONs, so one that is not
// a plain folder name is refused.
std::expected<std::filesystem::path, std::string> runtime_dir(
    const std::filesystem::path& game_root, std::string_view component, std::uint8_t major);

// Split at the last "-java": a non-empty component and a major of 0 to 255 (one "+" allowed).
std::optional<RuntimeSpec> parse_runtime_dir_name(std::string_view name);

// jre.bundle/Contents/Home/bin/java, Contents/Home/bin/java, or bin/java: the first that exists,
// else the last.
std::filesystem::path java_bin_path(const std::filesystem::path& runtime_folder);

// Two levels above the executable; none when it has no such ancestor.
std::optional<std::filesystem::path> java_home_of(const std::filesystem::path& java);

// lib/jvm.cfg (Java 8: lib/amd64, lib/i386 or lib) is a non-empty file and, from Java 9 on,
// lib/modules is a file of at least 1 MiB.
bool is_runtime_ready(const std::filesystem::path& java_home, std::uint8_t major);

// The java executable is a regular file and its Java home is ready.
bool has_ready_java(const std::filesystem::path& runtime_folder, std::uint8_t major);

// The marker is a regular file and has_ready_java holds.
bool is_complete_install(const std::filesystem::path& runtime_folder, std::uint8_t major);

}  // namespace java_runtime
