#pragma once
// When a failed download is tried again, and how long it waits first. The wait goes through an
// injectable sleeper so tests run the schedule without sleeping.
#include <chrono>
#include <functional>

#include "infra/http.hpp"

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

// The longest wait a server's Retry-After is followed for.
inline constexpr std::chrono::seconds MAX_RETRY_AFTER{60};

// After a retried status: for a 429 or a 503 that carries Retry-After (seconds, or a date taken
// against `now`), what it asks, at most MAX_RETRY_AFTER; otherwise retry_wait(n).
std::chrono::milliseconds status_retry_wait(const http::ResponseHead& head, unsigned failed_attempt,
                                            std::chrono::system_clock::time_point now);

}  // namespace infra::retry
