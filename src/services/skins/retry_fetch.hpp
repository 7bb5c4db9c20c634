#pragma once
// GET with a few attempts for the Mojang, Minecraft services and render-service requests: the
// wait between attempts grows by 450 ms each time, and only overload answers are retried.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "infra/http.hpp"

namespace services::skins {

inline constexpr std::string_view SKINS_USER_AGENT = "Quarnel/1.0";
inline constexpr std::chrono::milliseconds RETRY_STEP{450};
// How long one request of the skin services may take, from its start to the last byte of its
// answer: a service that goes silent ends its command with a message instead of holding it.
inline constexpr std::chrono::milliseconds REQUEST_TIME_LIMIT = std::chrono::seconds(30);

// How a pause between attempts is spent; tests pass one that records instead of sleeping.
using Wait = std::function<void(std::chrono::milliseconds)>;
const Wait& sleep_wait();

// One GET, its failure split by when it happened: before any status (`sent` false), or while
// reading the body of the status in `status`.
struct GetOutcome {
  bool sent = false;
  int status = 0;
  std::string body;
  std::string error;  // empty when the whole body arrived
};
// `kind` bounds the answer: a picture for a texture or a render, a player's profile for the
// session server's answers and the name lookups.
GetOutcome get_once(const infra::http::Client& client, const std::string& url,
                    infra::body_bounds::Whole kind);

// A client with the user agent whose every request ends within `limit`.
std::expected<infra::http::Client, std::string> fetch_client(
    std::string_view user_agent, std::chrono::milliseconds limit = REQUEST_TIME_LIMIT);

// A fetch that failed: its message, and the status of the answer that ended it (0 when the
// last attempt got none).
struct FetchFailure {
  std::string message;
  int status = 0;
};

// The body of a 2xx answer; every message starts with `label`. Each attempt ends within
// `limit`.
std::expected<std::string, FetchFailure> fetch_with_retries(
    const std::string& url, infra::body_bounds::Whole kind, std::string_view label,
    std::uint32_t max_attempts, const Wait& wait = sleep_wait(),
    std::chrono::milliseconds limit = REQUEST_TIME_LIMIT);
// The same with the message alone.
std::expected<std::string, std::string> http_get_bytes_with_retries(
    const std::string& url, infra::body_bounds::Whole kind, std::string_view label,
    std::uint32_t max_attempts, const Wait& wait = sleep_wait(),
    std::chrono::milliseconds limit = REQUEST_TIME_LIMIT);

}  // namespace services::skins
