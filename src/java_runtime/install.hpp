#pragma once
// The runtime manager's main entry: the path of a ready java executable for a Mojang runtime
// component, installing it under the game root when it is missing or incomplete.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "infra/file_lock.hpp"
#include "java_runtime/download.hpp"

namespace java_runtime {

enum class Force : bool { no, yes };

// `game_root` is the root the settings name. Takes JAVA_INSTALL_LOCK for the whole call, waiting
// for another install of this process or of another under `watch`; reuses a complete install
// without any request. The user's download cancel ends the install's downloads.
std::expected<std::string, std::string> ensure_java_runtime(
    const std::filesystem::path& game_root, std::string_view component, std::uint8_t major,
    const infra::file_lock::WaitWatch& watch);

// The same without taking the lock: its callers hold it. With Force::yes an existing runtime is
// replaced: the new one is downloaded into a staging folder beside it and swapped in only once
// it is complete, so a failed reinstall keeps the old one.
std::expected<std::string, std::string> ensure_java_runtime_inner(
    const std::filesystem::path& game_root, std::string_view component, std::uint8_t major,
    Force force, const Sleeper& sleep = sleep_unless_cancelled);

// The java path of a complete install; none (and a stale marker removed) otherwise.
std::expected<std::optional<std::string>, std::string> resolve_existing(
    const std::filesystem::path& game_root, std::string_view component, std::uint8_t major);

}  // namespace java_runtime
