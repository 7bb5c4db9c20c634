#pragma once
// How the catalogue reaches its services: one general HTTP client per command, documents fetched
// with the engine's retry rule, and the wait between attempts (injectable for tests).
#include <expected>
#include <string>
#include <string_view>

#include "infra/http.hpp"
#include "services/game/runtime/downloads.hpp"

namespace services::game::versions {

namespace downloads = runtime::downloads;

struct Fetcher {
  infra::http::Client client = infra::http::http_client();
  downloads::Sleeper sleep = runtime::sleep_unless_cancelled;

  // The document at `url`, with six attempts.
  std::expected<std::string, std::string> text(std::string_view url) const {
    return downloads::download_text_with_retries(client, url, downloads::DEFAULT_ATTEMPTS,
                                                 {.sleep = sleep});
  }
};

// The first `count` characters (code points, not bytes) of a response, for parse messages.
std::string text_head(std::string_view text, std::size_t count = 200);

}  // namespace services::game::versions
