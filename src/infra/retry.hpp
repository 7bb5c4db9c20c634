#pragma once
// When a failed download is tried again, and how long it waits first. The wait goes through an
// injectable sleeper so tests run the schedule without sleeping.
#include <chrono>
#include <functional>

namespace infra::retry {

using Sleeper = std::function<void(std::chrono::milliseconds)>;

// Sleeps on the calling thread.
void real_sleep(std::chrono::milliseconds duration);

// After no response or a retried status: 2^min(n, 6) seconds, n the failed attempt from 0.
std::chrono::milliseconds retry_wait(unsigned failed_attempt);
// After a SHA-1 mismatch: 800 ms × 2^min(n, 6).
std::chrono::milliseconds checksum_retry_wait(unsigned failed_attempt);

// 404, 408, 429 and 500-599 are worth another attempt; every other status fails at once.
bool is_retried_status(int status);

}  // namespace infra::retry
