#pragma once
// The machine's process table, read fresh on every call (Linux: /proc), and ending a process.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ProcessEntry {
  std::uint64_t pid = 0;
  std::string name;                       // the short executable name, raw bytes
  std::vector<std::string> command_line;  // raw bytes; empty when the system hides it
};

// Every live process the user can see, in the system's order. Processes that have ended but
// not yet been reaped are left out.
std::vector<ProcessEntry> list_processes();

// Whether a live (not yet ended) process has this id.
bool process_alive(std::uint64_t pid);

// Ends the process at once (SIGKILL). Does nothing for an id that is not alive.
void kill_process(std::uint64_t pid);

}  // namespace platform
