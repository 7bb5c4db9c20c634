/*
 * Turns the runtime manager's time-outs and user agent into an HTTP client, absorbing a failed
 * build so that callers have no error path.
 */
#include "java_runtime/client.hpp"

#include <string>

namespace java_runtime {

infra::http::Client http_client() {
  auto client = infra::http::Client::create(infra::http::ClientSettings{
      .total_timeout = infra::http::TOTAL_TIMEOUT,
      .connect_timeout = infra::http::CONNECT_TIMEOUT,
      .user_agent = std::string(USER_AGENT),
  });
  if (client) return std::move(*client);
  return infra::http::Client::plain();
}

}  // namespace java_runtime
