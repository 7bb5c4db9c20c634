#pragma once
// Downloading one runtime file: streamed into "{target without extension}.download" while its
// size and SHA-1 are counted, renamed onto the target only when both match; up to six attempts
// with growing waits in between.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "infra/http.hpp"
#include "infra/retry.hpp"

namespace java_runtime {

using infra::retry::Sleeper;

inline constexpr unsigned DOWNLOAD_ATTEMPTS = 6;

// The wait before attempt n (n ≥ 1): 1000 ms × 2^min(n−1, 5).
std::chrono::milliseconds retry_delay(unsigned attempt);

// bin/java → bin/java.download, lib/libjli.dylib → lib/libjli.download.
std::filesystem::path download_temp_path(const std::filesystem::path& target);

struct RuntimeFileDownload {
  std::string relative_path;  // as the manifest names it, for messages
  std::string url;
  std::filesystem::path target;
  std::string sha1;        // empty: not checked
  std::uint64_t size = 0;  // 0: not checked
};

// Nothing, or the message of the last failed attempt.
std::expected<void, std::string> download_java_file(
    const infra::http::Client& client, const RuntimeFileDownload& file,
    const Sleeper& sleep = infra::retry::real_sleep);

}  // namespace java_runtime
