#include "services/auth/login_client.hpp"

#include <chrono>

#include "infra/random_text.hpp"
#include "infra/text.hpp"

namespace services::auth {

infra::http::Client http_client() {
  using namespace std::chrono_literals;
  auto client = infra::http::Client::create({.total_timeout = 60s,
                                             .connect_timeout = 15s,
                                             .user_agent = std::string(LOGIN_USER_AGENT),
                                             .carries_credentials = true});
  if (!client) return infra::http::Client::plain(/*carries_credentials=*/true);
  return std::move(*client);
}

std::string gen_random_str(std::size_t length) { return infra::random_text::alphanumeric(length); }

std::string body_text(const infra::http::Response& response) {
  return infra::text::excerpt(response.body);
}

std::string loggable_message(std::string_view message) {
  std::string out;
  for (std::size_t i = 0; i < message.size(); ++i) {
    if (message[i] != '"') {
      out += message[i];
      continue;
    }
    // Skips to the closing quote, past escaped characters; an unclosed quote drops the rest.
    for (++i; i < message.size() && message[i] != '"'; ++i)
      if (message[i] == '\\') ++i;
    if (!out.empty() && out.back() == ' ') out.pop_back();
  }
  return out;
}

}  // namespace services::auth
