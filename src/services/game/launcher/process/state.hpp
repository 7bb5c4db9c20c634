#pragma once
// The process-wide state of the launcher's running game. Loads use acquire ordering, stores
// and swaps release or acquire-release ordering.
#include <atomic>
#include <cstdint>

namespace services::game::launcher::process {

// The id of the game this launcher started; 0 means none. Whether that game still runs is asked
// of its supervision (supervision.hpp): once reaped, the id may name another process.
inline std::atomic<std::uint64_t> GAME_PROCESS_PID{0};
// Set when the launch hid the main window for the game; the exit watcher shows it again.
inline std::atomic<bool> REOPEN_LAUNCHER_ON_GAME_EXIT{false};
// The number of the last launch that spawned a game; each spawn takes the next one.
inline std::atomic<std::uint64_t> LAST_LAUNCH_ID{0};

}  // namespace services::game::launcher::process
