#pragma once
// Downloading one runtime file through the download engine: streamed into a temporary file
// beside the target while its size and SHA-1 are counted, cut off at its declared size (or at
// the bound of a runtime file when the manifest gives none; a declared size past that bound is
// refused before any request), flushed to the disk and renamed onto the target only when both
// match; up to six attempts with growing waits in between. The user's download cancel ends a
// download at its next chunk, its next attempt or during the wait before one.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "infra/body_bounds.hpp"
#include "infra/http.hpp"
#include "infra/retry.hpp"

namespace java_runtime {

using infra::retry::Sleeper;

inline constexpr unsigned DOWNLOAD_ATTEMPTS = 6;

// The wait before attempt n (n ≥ 1): 1000 ms × 2^min(n−1, 5).
std::chrono::milliseconds retry_delay(unsigned attempt);

// Nothing, or the failure of a cancelled download once the user's download cancel is pressed.
std::expected<void, std::string> unless_cancelled();

// Sleeps `duration`, ending at once when the download cancel is pressed.
void sleep_unless_cancelled(std::chrono::milliseconds duration);

// Where an older version of the launcher kept a download under way: bin/java → bin/java.download,
// lib/libjli.dylib → lib/libjli.download. A leftover of one is removed before a new download.
std::filesystem::path old_temp_path(const std::filesystem::path& target);

struct RuntimeFileDownload {
  std::string relative_path;  // as the manifest names it, for messages
  std::string url;
  std::filesystem::path target;
  std::string sha1;        // empty: not checked
  std::uint64_t size = 0;  // 0: not checked, and the body is bounded by `size_bound` instead
  std::uint64_t size_bound = infra::body_bounds::MAX_RUNTIME_FILE_BYTES;
};

// Nothing, or the message of the last failed attempt.
std::expected<void, std::string> download_java_file(const infra::http::Client& client,
                                                    const RuntimeFileDownload& file,
                                                    const Sleeper& sleep = sleep_unless_cancelled);

}  // namespace java_runtime
