#include "infra/retry.hpp"

#include <algorithm>
#include <thread>

namespace infra::retry {

void real_sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

std::chrono::milliseconds retry_wait(unsigned failed_attempt) {
  return std::chrono::milliseconds(1000LL << std::min(failed_attempt, 6u));
}

std::chrono::milliseconds checksum_retry_wait(unsigned failed_attempt) {
  return std::chrono::milliseconds(800LL << std::min(failed_attempt, 6u));
}

bool is_retried_status(int status) {
  return status == 404 || status == 408 || status == 429 || (status >= 500 && status <= 599);
}

}  // namespace infra::retry
