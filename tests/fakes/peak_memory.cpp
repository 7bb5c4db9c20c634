#include "fakes/peak_memory.hpp"

#include <fstream>
#include <stdexcept>
#include <string>

namespace fakes {
namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::uint64_t status_bytes(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(name + ":")) return std::stoull(line.substr(name.size() + 1)) * 1024;
  throw std::runtime_error("no " + name + " in /proc/self/status");
}

}  // namespace

PeakMemory::PeakMemory() {
  // "5" sets the high-water mark back to the resident size (Linux 4.0 and later).
  std::ofstream("/proc/self/clear_refs") << "5";
  resident_at_start_ = status_bytes("VmRSS");
}

std::uint64_t PeakMemory::growth() const {
  const std::uint64_t peak = status_bytes("VmHWM");
  return peak > resident_at_start_ ? peak - resident_at_start_ : 0;
}

}  // namespace fakes
