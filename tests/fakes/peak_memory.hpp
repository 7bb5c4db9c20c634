#pragma once
// The most memory this process has held since the object was made: the kernel's high-water mark
// of resident memory (VmHWM of /proc/self/status), set back to what is resident now when the
// object is made, so that earlier tests of the same process do not count.
#include <cstdint>

namespace fakes {

class PeakMemory {
 public:
  PeakMemory();
  // Bytes above what was resident when the object was made, at the highest point since.
  std::uint64_t growth() const;

 private:
  std::uint64_t resident_at_start_ = 0;
};

inline constexpr std::uint64_t MiB = 1024 * 1024;
inline constexpr std::uint64_t GiB = 1024 * MiB;
// What a download that streams to disk may add to the process while it refuses a body of
// gigabytes: buffers, a TLS-less connection, the fake's own pieces.
inline constexpr std::uint64_t FLAT_MEMORY = 100 * MiB;

}  // namespace fakes
