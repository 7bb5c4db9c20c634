/*
 * Compares two addresses by the scheme, host and port that libcurl's URL parser finds in them. One
 * parsed URL serves both: the origin of the first is copied out before the second is set over it,
 * and whatever fails to parse counts as a different origin.
 */
#include "infra/redirect_origin.hpp"

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

#include "infra/text.hpp"

namespace infra::http {
namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
};

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(url, which, &value, flags) != CURLUE_OK) return std::nullopt;
  std::string out(value);
  // libcurl allocated the text, so it goes back through curl_free once copied.
  curl_free(value);
  return out;
}

std::optional<Origin> origin_of(CURLU* url) {
  auto scheme = part(url, CURLUPART_SCHEME);
  auto host = part(url, CURLUPART_HOST);
  auto port = part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return Origin{text::ascii_lower(*scheme), text::ascii_lower(*host), std::move(*port)};
}

}  // namespace

bool same_origin(std::string_view from_url, std::string_view location) {
  Url url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(from_url).c_str(), 0) != CURLUE_OK)
    return false;
  // Taken now, because setting the location below changes this same URL.
  const auto from = origin_of(url.get());
  // Set on the parsed URL, a relative location resolves against it, as the redirect would.
  if (curl_url_set(url.get(), CURLUPART_URL, std::string(location).c_str(), 0) != CURLUE_OK)
    return false;
  const auto to = origin_of(url.get());
  return from && to && from->scheme == to->scheme && from->host == to->host &&
         from->port == to->port;
}

}  // namespace infra::http
