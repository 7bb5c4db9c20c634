/*
 * Runs GET requests and repeats those that a busy or silent service may still answer on a later
 * try. A fetch builds one client and reuses it for its attempts. Each attempt is first reduced to
 * an outcome that tells whether a status arrived, and from that the loop returns the body, stops
 * with a failure or pauses and goes again. The latest failure is carried along, so running out of
 * attempts reports the most recent cause.
 */
#include "services/skins/retry_fetch.hpp"

#include <thread>

#include "infra/fill.hpp"
#include "infra/try.hpp"

namespace services::skins {

// Messages with "{}" placeholders filled in order.
using infra::fill;
namespace {

// Any other status outside 2xx, 500 included, ends the fetch on the attempt that met it.
bool worth_retrying(int status) {
  return status == 429 || status == 502 || status == 503 || status == 504;
}

}  // namespace

GetOutcome get_once(const infra::http::Client& client, const std::string& url,
                    infra::body_bounds::Whole kind) {
  auto response = client.send(infra::http::Request{.url = url}, kind);
  if (response) return {true, response->status, std::move(response->body), {}};
  auto& failure = response.error();
  // A failure with a head means the status came and the body then failed. Keeping that status lets
  // fetch_with_retries tell it from a request that got no answer.
  if (!failure.head) return {false, 0, {}, std::move(failure.message)};
  return {true, failure.head->status, {}, std::move(failure.message)};
}

std::expected<infra::http::Client, std::string> fetch_client(std::string_view user_agent,
                                                             std::chrono::milliseconds limit) {
  auto client =
      infra::http::Client::create({.total_timeout = limit, .user_agent = std::string(user_agent)});
  if (!client) return std::unexpected("Failed to build HTTP client: " + client.error());
  return client;
}

const Wait& sleep_wait() {
  // One object for the whole program, so the returned reference stays valid wherever it is used as
  // a default argument.
  static const Wait wait = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  return wait;
}

std::expected<std::string, FetchFailure> fetch_with_retries(
    const std::string& url, infra::body_bounds::Whole kind, std::string_view label,
    std::uint32_t max_attempts, const Wait& wait, std::chrono::milliseconds limit) {
  namespace http = infra::http;
  const auto client = fetch_client(SKINS_USER_AGENT, limit);
  if (!client) return std::unexpected(FetchFailure{client.error()});
  // Reported as it stands only when max_attempts is 0 and the loop never runs.
  FetchFailure last{fill("{} request failed", label)};
  for (std::uint32_t attempt = 0; attempt < max_attempts; ++attempt) {
    // No pause before the first attempt or after the last: three attempts wait 450 ms and then 900
    // ms.
    if (attempt > 0) wait(RETRY_STEP * attempt);
    GetOutcome got = get_once(*client, url, kind);
    if (!got.sent) {
      last = {fill("{} request failed: {}", label, got.error)};
      continue;
    }
    const int status = got.status;
    // Has to come before the 2xx test, which would otherwise pass a 204 off as a success with an
    // empty body.
    if (status == 204 || status == 404)
      return std::unexpected(
          FetchFailure{fill("{} unavailable: HTTP {}", label, http::status_text(status)), status});
    if (status >= 200 && status <= 299) {
      // A body that breaks off is final, unlike a request without a status, which is tried again.
      if (!got.error.empty())
        return std::unexpected(
            FetchFailure{fill("Failed to read {} body: {}", label, got.error), status});
      return std::move(got.body);
    }
    last = {fill("{} bad response: HTTP {}", label, http::status_text(status)), status};
    if (!worth_retrying(status)) return std::unexpected(last);
  }
  return std::unexpected(last);
}

std::expected<std::string, std::string> http_get_bytes_with_retries(
    const std::string& url, infra::body_bounds::Whole kind, std::string_view label,
    std::uint32_t max_attempts, const Wait& wait, std::chrono::milliseconds limit) {
  auto body = fetch_with_retries(url, kind, label, max_attempts, wait, limit);
  if (!body) return std::unexpected(std::move(body.error().message));
  return std::move(*body);
}

}  // namespace services::skins
