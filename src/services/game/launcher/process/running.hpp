#pragma once
// Whether a game is running: the launcher's own (its recorded id, while its watcher has not
// reaped it) or any Minecraft client on the machine (by process name and command-line markers).
// Each call reads the process table afresh.
#include <cstdint>
#include <span>

#include "platform/processes.hpp"

namespace services::game::launcher::process {

// False when no game is recorded; a recorded game that has gone has its id cleared.
bool is_game_running_now();

// Whether the recorded game is still alive (another process that took its id is not it); never
// clears the id.
bool is_our_game_process_alive();

// A Java process (other than `skip`; 0 skips none) whose command line marks a game client.
bool is_minecraft_java_process_running_except(std::uint64_t skip);

// The test of one process: its name must be a Java launcher's ("java", "javaw", or a name
// holding "java.exe" / "javaw.exe"), and its command line must carry a strong marker, or
// "main" and "minecraft" with "natives" or "--accesstoken".
bool looks_like_minecraft_client(const platform::ProcessEntry& process);

// The scan over a given list.
bool any_minecraft_client_except(std::span<const platform::ProcessEntry> processes,
                                 std::uint64_t skip);

}  // namespace services::game::launcher::process
