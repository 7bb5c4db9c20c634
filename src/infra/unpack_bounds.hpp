#pragma once
// What unpacking one archive that came from outside may cost: the bytes it writes, their ratio
// to the archive's own size, the files and folders it makes and how deep it makes them. An
// archive bomb (a few MiB that inflate to GiB, a million empty entries, or a few names a
// thousand folders deep) stops at the first bound it passes, before the disk fills.
#include <limits.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace infra::unpack {

// Real archives inflate modestly: configs and scripts by 3 to 10 times, images, sounds, jars and
// world regions hardly at all. Fifty times is past any of them and far below what a bomb needs
// (deflate reaches a thousand, bzip2, xz and zstd much more).
inline constexpr std::uint64_t MAX_RATIO = 50;
// Any archive may unpack to this much whatever its ratio, so a small archive of very repetitive
// text (a theme's style sheet, a config of defaults) is never taken for a bomb.
inline constexpr std::uint64_t RATIO_FREE_BYTES = 4ull << 20;
// Folders below the unpack's own: real archives nest a dozen or two deep at most.
inline constexpr std::size_t MAX_DEPTH = 64;
// A whole path, as the system takes one (PATH_MAX counts the closing NUL).
inline constexpr std::size_t MAX_PATH_BYTES = PATH_MAX - 1;

struct Limits {
  std::uint64_t max_total_bytes = 0;  // all entries together, unpacked
  std::uint64_t max_entries = 0;      // files written and folders made, together
  std::uint64_t max_ratio = MAX_RATIO;
  std::uint64_t ratio_free_bytes = RATIO_FREE_BYTES;
  std::size_t max_depth = MAX_DEPTH;  // names below the folder unpacked into, the file's own too
};

// The running count of one unpack against its limits. Every refusal names the archive and the
// bound it passed.
class Budget {
 public:
  // `archive_name` is how messages name the archive; `archive_bytes` its size on disk.
  Budget(std::string archive_name, std::uint64_t archive_bytes, Limits limits);
  // The archive at `path`, named by its file name; the error is the system's text.
  static std::expected<Budget, std::string> for_file(const std::filesystem::path& path,
                                                     Limits limits);

  // One more file to write or folder to make; refused past the entry bound.
  std::expected<void, std::string> take_entry();
  // A path `depth` names below the folder unpacked into, `bytes` long in all; refused past the
  // depth bound or MAX_PATH_BYTES.
  std::expected<void, std::string> check_path(std::size_t depth, std::size_t bytes) const;
  // `bytes` more unpacked; refused past the total or the ratio bound.
  std::expected<void, std::string> take_bytes(std::uint64_t bytes);

  std::uint64_t entries() const { return entries_; }
  std::uint64_t bytes() const { return bytes_; }
  const std::string& archive_name() const { return name_; }

 private:
  std::string name_;
  std::uint64_t archive_bytes_;
  Limits limits_;
  std::uint64_t entries_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace infra::unpack
