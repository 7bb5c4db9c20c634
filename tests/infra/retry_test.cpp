/*
 * Checks the wait before a retry against the status, the Retry-After header and a fixed clock. On
 * a 429 or 503 a readable header sets the wait, held between 0 and 60 s; in the other rows the
 * wait is the attempt's own 4 s.
 */
#include "infra/retry.hpp"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(RetryWait, RetryAfterIsFollowedForTooManyRequestsAndUnavailableOnly) {
  // Fixed, so a date in the header is an exact wait.
  const auto now = std::chrono::system_clock::from_time_t(784'111'777);  // 1994-11-06 08:49:37
  struct Case {
    const char* name;
    int status;
    std::string retry_after;  // empty: no header
    milliseconds wait;
  };
  // The first date is 08:50:07 against a clock of 08:49:37, hence 30 s. A number with too many
  // digits still counts as a long wait and gives 60 s, whereas -5 is not taken as a number and
  // falls back to 4 s.
  const Case cases[] = {
      {"seconds", 429, "7", seconds(7)},
      {"seconds on a 503", 503, "0", milliseconds(0)},
      {"more than the longest wait", 503, "3600", seconds(60)},
      {"more digits than fit", 429, "99999999999999999999999", seconds(60)},
      {"a date", 503, "Sun, 06 Nov 1994 08:50:07 GMT", seconds(30)},
      {"a date long after", 429, "Mon, 07 Nov 1994 08:49:37 GMT", seconds(60)},
      {"a date gone by", 429, "Sun, 06 Nov 1994 08:00:00 GMT", milliseconds(0)},
      {"neither a number nor a date", 429, "soon", seconds(4)},
      {"a negative number", 503, "-5", seconds(4)},
      {"no header", 429, "", seconds(4)},
      {"another retried status", 500, "7", seconds(4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    infra::http::ResponseHead head;
    head.status = c.status;
    if (!c.retry_after.empty()) head.headers.emplace_back("retry-after", c.retry_after);
    // The third failed attempt: 4 s when Retry-After is not followed.
    EXPECT_EQ(infra::retry::status_retry_wait(head, 2, now), c.wait);
  }
}

}  // namespace
