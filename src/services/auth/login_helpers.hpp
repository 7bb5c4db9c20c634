#pragma once
// The login helpers under the names the Microsoft and Ely.by modules give them, and each
// module's answer check, which differ only in how they word a failure.
#include "services/auth/login_client.hpp"

namespace services::auth {

namespace microsoft {
using services::auth::gen_random_str;
using services::auth::http_client;
using services::auth::loggable_message;

// "{label} error {status}: {body}" for a refused answer, "Parse error {label}: {error}" for one
// that does not read as T.
template <class T>
std::expected<T, std::string> handle_resp(const infra::http::Response& response,
                                          std::string_view label) {
  return read_answer<T>(response, label, {"{} error {}: {}", "Parse error {}: {}"});
}
}  // namespace microsoft

namespace ely {
using services::auth::gen_random_str;
using services::auth::http_client;

// "{label}: {status} — {body}" for a refused answer, "Ошибка парсинга {label}: {error}" for one
// that does not read as T.
template <class T>
std::expected<T, std::string> handle_resp(const infra::http::Response& response,
                                          std::string_view label) {
  return read_answer<T>(response, label, {"{}: {} — {}", "Ошибка парсинга {}: {}"});
}
}  // namespace ely

}  // namespace services::auth
