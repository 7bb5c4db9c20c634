#pragma once
// The login helpers as the Microsoft sign-in names them, and its answer check.
#include "services/auth/login_client.hpp"

namespace services::auth::microsoft {

inline infra::http::Client http_client() { return login_http_client(); }
using services::auth::gen_random_str;
using services::auth::loggable_message;

// "{label} error {status}: {body}" for a refused answer, "Parse error {label}: {error}" for one
// that does not read as T.
template <class T>
std::expected<T, std::string> handle_resp(const infra::http::Response& response,
                                          std::string_view label) {
  const std::string l(label);
  return read_answer<T>(
      response,
      [&](const std::string& status, const std::string& body) {
        return l + " error " + status + ": " + body;
      },
      [&](const std::string& error) { return "Parse error " + l + ": " + error; });
}

}  // namespace services::auth::microsoft
