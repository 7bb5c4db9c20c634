#pragma once
// What every sign-in and session request shares: the login HTTP client, random texts and the
// answer check. The Microsoft and Ely.by modules offer these under their own names
// (login_helpers.hpp).
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "infra/fill.hpp"
#include "infra/http.hpp"
#include "json/record.hpp"

namespace services::auth {

inline constexpr std::string_view LOGIN_USER_AGENT = "Quarnel/1.0";

// A new client per call: 60 s per request, 15 s to connect, the login user agent, its
// credentials kept from every log line; a client with the library's defaults when that cannot
// be built. Never fails.
infra::http::Client http_client();

// `length` letters and digits from the secure generator.
std::string gen_random_str(std::size_t length);

// The body of a refused answer as shown in messages: a short excerpt of its text
// (infra::text::excerpt).
std::string body_text(const infra::http::Response& response);

// A failure message fit for a log line: every double-quoted value outside braces (a text the
// JSON reader quotes from an answer, which a mistyped field can make a token) is dropped with
// the space before it; the JSON body of a refused answer stays as the service wrote it.
std::string loggable_message(std::string_view message);

// How a module words the failures of an answer: `refused` is filled with the label, the status
// and the body text, `unreadable` with the label and the reader's error.
struct AnswerMessages {
  std::string_view refused;
  std::string_view unreadable;
};

// A 2xx answer read as T, else the module's message for a refused or an unreadable answer.
template <class T>
std::expected<T, std::string> read_answer(const infra::http::Response& response,
                                          std::string_view label, const AnswerMessages& messages) {
  if (!response.success())
    return std::unexpected(infra::fill(
        messages.refused, label, infra::http::status_text(response.status), body_text(response)));
  auto record = json::read<T>(response.body);
  if (!record) return std::unexpected(infra::fill(messages.unreadable, label, record.error()));
  return record;
}

}  // namespace services::auth
