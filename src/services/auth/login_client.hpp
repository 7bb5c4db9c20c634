#pragma once
// What every sign-in and session request shares: the login HTTP client and random texts. The
// Microsoft and Ely.by modules offer these under their own names.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "infra/http.hpp"
#include "json/record.hpp"

namespace services::auth {

inline constexpr std::string_view LOGIN_USER_AGENT = "Quarnel/1.0";

// A new client per call: 60 s per request, 15 s to connect, the login user agent; a client
// with the library's defaults when that cannot be built. Never fails.
infra::http::Client login_http_client();

// `length` letters and digits from the secure generator.
std::string gen_random_str(std::size_t length);

// The body of a refused answer as shown in messages (ill-formed UTF-8 replaced).
std::string body_text(const infra::http::Response& response);

// A failure message fit for a log line: every double-quoted value (a text a response carried,
// which a mistyped field can make a token) is dropped with the space before it.
std::string loggable_message(std::string_view message);

// A 2xx answer read as T, else the message `refused` makes of the status and body text; a body
// that does not read as T gives the message `unreadable` makes of the reader's error.
template <class T, class Refused, class Unreadable>
std::expected<T, std::string> read_answer(const infra::http::Response& response, Refused refused,
                                          Unreadable unreadable) {
  if (!response.success())
    return std::unexpected(refused(infra::http::status_text(response.status), body_text(response)));
  auto record = json::read<T>(response.body);
  if (!record) return std::unexpected(unreadable(record.error()));
  return record;
}

}  // namespace services::auth
