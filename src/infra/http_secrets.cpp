/*
 * Collects the credentials of sign-in requests and JSON answers and hands each to
 * diagnostics::keep_secret. A request gives up its Authorization header first, then its body,
 * which is walked as form pairs or as JSON depending on the content type; an answer is always
 * walked as JSON. Both walks ask is_credential_name which fields count, so a new kind of
 * credential is added there.
 */
#include "infra/http_secrets.hpp"

#include <nlohmann/json.hpp>
#include <optional>

#include "infra/text.hpp"
#include "platform/diagnostics.hpp"

namespace infra::http {
namespace {

namespace diagnostics = platform::diagnostics;

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// A form value decoded: "+" is a blank, "%XX" a byte; a "%" without two digits stays.
std::string form_decode(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto high =
        value[i] == '%' && i + 2 < value.size() ? hex_digit(value[i + 1]) : std::nullopt;
    const auto low = high ? hex_digit(value[i + 2]) : std::nullopt;
    if (low) {
      // "%2B" gives 2 * 16 + 11 = 43, a literal "+", which this branch appends without turning it
      // into a blank.
      out += static_cast<char>(*high * 16 + *low);
      i += 2;
    } else {
      out += value[i] == '+' ? ' ' : value[i];
    }
  }
  return out;
}

// Once a credential name has matched, inner names no longer matter: {"token": {"value": "abc"}}
// keeps "abc". Numbers, booleans and nulls are passed over.
void keep_all_texts(const nlohmann::json& value) {
  if (value.is_string())
    diagnostics::keep_secret(value.get_ref<const std::string&>());
  else if (value.is_structured())
    for (const auto& member : value) keep_all_texts(member);
}

void keep_credentials_in(const nlohmann::json& value) {
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      if (is_credential_name(key))
        keep_all_texts(member);
      else
        keep_credentials_in(member);
    }
  } else if (value.is_array()) {
    for (const auto& member : value) keep_credentials_in(member);
  }
}

void keep_json_credentials(std::string_view body) {
  // The false makes malformed JSON come back as a discarded value instead of an exception, so a
  // body of another kind is simply skipped.
  const auto parsed = nlohmann::json::parse(body, nullptr, false);
  if (!parsed.is_discarded()) keep_credentials_in(parsed);
}

void keep_form_credentials(std::string_view body) {
  while (!body.empty()) {
    const auto end = body.find('&');
    const std::string_view pair = body.substr(0, end);
    body = end == std::string_view::npos ? std::string_view{} : body.substr(end + 1);
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    // Decoding comes after the split, so an encoded "&" or "=" inside a value cannot cut it short.
    if (is_credential_name(form_decode(pair.substr(0, equals))))
      diagnostics::keep_secret(form_decode(pair.substr(equals + 1)));
  }
}

std::string_view header_value(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (text::equals_ascii_ci(key, name)) return value;
  return {};
}

}  // namespace

bool is_credential_name(std::string_view name) {
  const std::string lower = text::ascii_lower(name);
  // Tested before the words, since "token_type" also contains "token".
  if (lower.ends_with("type")) return false;
  for (const std::string_view word : {"token", "secret", "password", "verifier", "ticket"})
    if (lower.find(word) != std::string::npos) return true;
  // Compared whole, so "status_code" is not taken for a credential.
  return lower == "code";
}

void keep_request_secrets(const Request& request) {
  const std::string_view authorization = header_value(request.headers, "authorization");
  diagnostics::keep_secret(authorization);
  // "Bearer abc" is kept whole and also as "abc", which may be quoted without its scheme.
  if (const auto blank = authorization.find(' '); blank != std::string_view::npos)
    diagnostics::keep_secret(text::trim(authorization.substr(blank + 1)));
  if (!request.body) return;
  // A prefix test, because parameters such as "; charset=utf-8" may follow.
  if (header_value(request.headers, "content-type")
          .starts_with("application/x-www-form-urlencoded"))
    keep_form_credentials(*request.body);
  else
    keep_json_credentials(*request.body);
}

void keep_answer_secrets(std::string_view body) { keep_json_credentials(body); }

}  // namespace infra::http
