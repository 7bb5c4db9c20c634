/*
 * Works out the wait before the next attempt: a doubling schedule by attempt number, or the
 * server's own Retry-After where one is followed. status_retry_wait ties the two together, falling
 * back to the schedule when the header is absent or unreadable.
 */
#include "infra/retry.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <thread>

namespace infra::retry {
namespace {

// Retry-After as a wait from `now`: delay-seconds or an HTTP date; none when it is neither.
std::optional<std::chrono::milliseconds> asked_wait(std::string_view value,
                                                    std::chrono::system_clock::time_point now) {
  // An empty value would pass the digit test below, which holds for no characters at all.
  if (value.empty()) return std::nullopt;
  if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    std::uint64_t seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // More digits than fit are a long wait all the same.
    if (error == std::errc::result_out_of_range) return MAX_RETRY_AFTER;
    if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    // Capped before it becomes a duration, so a huge count cannot overflow in the conversion to
    // milliseconds: 120 gives 60 seconds.
    return std::chrono::seconds(std::min<std::uint64_t>(seconds, MAX_RETRY_AFTER.count()));
  }
  const std::string date(value);
  const time_t at = curl_getdate(date.c_str(), nullptr);
  if (at == -1) return std::nullopt;
  // Rounded up, so that the retry does not come a fraction of a millisecond before the date.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
      std::chrono::system_clock::from_time_t(at) - now);
  // A date already past gives no wait instead of a negative one.
  return std::clamp<std::chrono::milliseconds>(wait, {}, MAX_RETRY_AFTER);
}

}  // namespace

void real_sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

std::chrono::milliseconds retry_wait(unsigned failed_attempt) {
  // Attempt 0 waits 1 s, attempt 3 waits 8 s, and from attempt 6 on it stays at 64 s; the cap also
  // keeps the shift in range.
  return std::chrono::milliseconds(1000LL << std::min(failed_attempt, 6u));
}

std::chrono::milliseconds checksum_retry_wait(unsigned failed_attempt) {
  return std::chrono::milliseconds(800LL << std::min(failed_attempt, 6u));
}

bool is_retried_status(int status) {
  return status == 404 || status == 408 || status == 429 || (status >= 500 && status <= 599);
}

std::chrono::milliseconds status_retry_wait(const http::ResponseHead& head, unsigned failed_attempt,
                                            std::chrono::system_clock::time_point now) {
  // For the other statuses the header is not looked at.
  if (head.status == 429 || head.status == 503)
    if (const auto value = head.header("retry-after"))
      if (const auto asked = asked_wait(*value, now)) return *asked;
  return retry_wait(failed_attempt);
}

}  // namespace infra::retry
