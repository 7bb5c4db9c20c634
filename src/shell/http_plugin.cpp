/*
 * Turns a page's JSON request into one blocking call of the native HTTP client and its response
 * back into JSON. The work runs in a fixed order: the URL is checked against the scope, the
 * method, headers, body and timeout are read, and only then is anything sent. A failed step
 * returns its own error text, so a malformed request never reaches the network. Bodies cross the
 * JSON boundary as Base64 in both directions, since raw bytes need not be valid text.
 */
#include "shell/http_plugin.hpp"

#include <chrono>

#include "infra/base64.hpp"
#include "shell/plugin_args.hpp"
#include "shell/url_scope.hpp"

namespace shell::http_plugin {
namespace {

// The match is exact and case-sensitive: "get" gives nullopt, which `fetch` reports as an
// unsupported method.
std::optional<infra::http::Method> method_of(std::string_view name) {
  using infra::http::Method;
  if (name == "GET") return Method::get;
  if (name == "HEAD") return Method::head;
  if (name == "POST") return Method::post;
  if (name == "PUT") return Method::put;
  if (name == "PATCH") return Method::patch;
  if (name == "DELETE") return Method::delete_;
  return std::nullopt;
}

// Keeps what follows the first space, so "404 Not Found" gives "Not Found"; a text without a space
// gives an empty phrase.
std::string reason_phrase(int status) {
  const std::string text = infra::http::status_text(status);
  const auto space = text.find(' ');
  return space == std::string::npos ? std::string() : text.substr(space + 1);
}

}  // namespace

std::string base64_encode(std::string_view bytes) { return infra::base64::encode(bytes); }

std::optional<std::string> base64_decode(std::string_view text) {
  auto bytes = infra::base64::decode(text);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

CallResult fetch(const nlohmann::json& args, const std::vector<std::string>& scope,
                 const infra::http::Client& client) {
  const auto request_it = args.find("request");
  if (request_it == args.end() || !request_it->is_object())
    return std::unexpected("http: no request");
  const auto& r = *request_it;
  // A missing URL becomes the empty string and still has to pass the scope check below.
  const std::string url = plugin_args::text(r, "url").value_or("");
  if (!url_scope::http_allowed(url, scope))
    return std::unexpected("url not allowed on the configured scope: " + url);
  const std::string method_name = plugin_args::text(r, "method").value_or("GET");
  const auto method = method_of(method_name);
  if (!method) return std::unexpected("http: unsupported method " + method_name);

  infra::http::Request request;
  request.method = *method;
  request.url = url;
  if (auto headers = r.find("headers"); headers != r.end() && headers->is_array()) {
    for (const auto& pair : *headers) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        return std::unexpected("http: a header is not a name and a value");
      // Appending keeps the page's order and repeated names.
      request.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  }
  // A body that is absent or null leaves the request's default body; a string must decode
  // completely or the call is refused.
  if (auto body = r.find("body"); body != r.end() && body->is_string()) {
    auto bytes = base64_decode(body->get<std::string>());
    if (!bytes) return std::unexpected("http: the body is not Base64");
    request.body = std::move(*bytes);
  }
  // A negative, fractional or null timeout is ignored, and the request keeps its default.
  if (auto timeout = r.find("timeoutMs"); timeout != r.end() && timeout->is_number_unsigned())
    request.timeout = std::chrono::milliseconds(timeout->get<std::uint64_t>());

  auto response = client.send(request, infra::body_bounds::Whole::page_answer);
  // An answer past its bound is refused in words of its own: another try would only be refused
  // again.
  if (!response && response.error().kind == infra::http::FailureKind::sink)
    return std::unexpected(std::move(response.error().message));
  // The form the page's retry rules know a failed transport by (no host, refused, timed out).
  if (!response)
    return std::unexpected("error sending request for url (" + url +
                           "): " + response.error().message);
  // An array of pairs rather than an object, so a header sent twice, such as Set-Cookie, keeps
  // both values.
  json::Document headers = json::Document::array();
  for (const auto& [name, value] : response->headers) headers.push_back({name, value});
  json::Document answer = json::Document::object();
  answer["status"] = response->status;
  answer["statusText"] = reason_phrase(response->status);
  answer["url"] = url;
  answer["headers"] = std::move(headers);
  answer["body"] = base64_encode(response->body);
  return answer;
}

}  // namespace shell::http_plugin
