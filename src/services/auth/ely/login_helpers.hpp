#pragma once
// The login helpers as the Ely.by module names them, and its answer check.
#include "services/auth/login_client.hpp"

namespace services::auth::ely {

inline infra::http::Client http_client() { return login_http_client(); }
using services::auth::gen_random_str;

// "{label}: {status} — {body}" for a refused answer, "Ошибка парсинга {label}: {error}" for one
// that does not read as T.
template <class T>
std::expected<T, std::string> handle_resp(const infra::http::Response& response,
                                          std::string_view label) {
  const std::string l(label);
  return read_answer<T>(
      response,
      [&](const std::string& status, const std::string& body) {
        return l + ": " + status + " — " + body;
      },
      [&](const std::string& error) { return "Ошибка парсинга " + l + ": " + error; });
}

}  // namespace services::auth::ely
