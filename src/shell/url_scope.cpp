#include "shell/url_scope.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "infra/text.hpp"

namespace shell::url_scope {
namespace {

bool has_control_or_space(std::string_view s) {
  // The unsigned parameter matters: as negative chars, bytes from 0x80 up would count as control
  // characters.
  return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Gives none both for a part the address lacks and for an error. libcurl allocates the value, so
// it is copied and then released with curl_free.
std::optional<std::string> part(CURLU* url, CURLUPart which) {
  char* value = nullptr;
  if (curl_url_get(url, which, &value, 0) != CURLUE_OK || !value) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

int default_port(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

struct Pattern {
  std::string scheme;
  std::string host;
  std::string port;  // "", "*" or digits
  std::string path;
};

std::optional<Pattern> parse_pattern(std::string_view text) {
  const auto sep = text.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  Pattern p;
  p.scheme = infra::text::ascii_lower(text.substr(0, sep));
  const auto rest = text.substr(sep + 3);
  const auto slash = rest.find('/');
  const auto authority = rest.substr(0, slash);
  p.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  const auto colon = authority.rfind(':');
  if (colon == std::string_view::npos) {
    p.host = infra::text::ascii_lower(authority);
  } else {
    p.host = infra::text::ascii_lower(authority.substr(0, colon));
    p.port = authority.substr(colon + 1);
  }
  return p;
}

bool port_matches(const Pattern& p, const ParsedUrl& u) {
  if (p.port == "*") return true;
  const int actual = u.port.value_or(default_port(u.scheme));
  if (p.port.empty()) return actual == default_port(u.scheme);
  return std::to_string(actual) == p.port;
}

}  // namespace

std::optional<ParsedUrl> parse_http_url(std::string_view text) {
  if (text.empty() || has_control_or_space(text)) return std::nullopt;
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return std::nullopt;
  const std::string owned(text);
  // Without flags libcurl demands a scheme, so "example.com/x" is refused rather than completed.
  if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto scheme = part(url.get(), CURLUPART_SCHEME);
  auto host = part(url.get(), CURLUPART_HOST);
  if (!scheme || !host || host->empty()) return std::nullopt;
  ParsedUrl parsed{infra::text::ascii_lower(*scheme), infra::text::ascii_lower(*host), std::nullopt,
                   part(url.get(), CURLUPART_PATH).value_or("/")};
  if (parsed.scheme != "http" && parsed.scheme != "https") return std::nullopt;
  if (part(url.get(), CURLUPART_USER) || part(url.get(), CURLUPART_PASSWORD)) return std::nullopt;
  if (auto port = part(url.get(), CURLUPART_PORT)) {
    try {
      parsed.port = std::stoi(*port);
    } catch (...) {
      return std::nullopt;
    }
  }
  if (parsed.path.empty()) parsed.path = "/";
  return parsed;
}

bool glob_match(std::string_view pattern, std::string_view path) {
  if (pattern.empty()) return path.empty();
  if (pattern.starts_with("**")) {
    for (std::size_t i = 0; i <= path.size(); ++i)
      if (glob_match(pattern.substr(2), path.substr(i))) return true;
    return false;
  }
  if (pattern.front() == '*') {
    for (std::size_t i = 0; i <= path.size(); ++i) {
      if (glob_match(pattern.substr(1), path.substr(i))) return true;
      if (i < path.size() && path[i] == '/') return false;
    }
    return false;
  }
  return !path.empty() && pattern.front() == path.front() &&
         glob_match(pattern.substr(1), path.substr(1));
}

bool http_allowed(std::string_view text, const std::vector<std::string>& patterns) {
  const auto url = parse_http_url(text);
  if (!url) return false;
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& raw) {
    const auto p = parse_pattern(raw);
    return p && p->scheme == url->scheme && p->host == url->host && port_matches(*p, *url) &&
           glob_match(p->path, url->path);
  });
}

bool opener_allowed(std::string_view text, const std::vector<std::string>& patterns) {
  if (has_control_or_space(text)) return false;
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string scheme = infra::text::ascii_lower(text.substr(0, colon));
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    // Something must follow the colon: with "mailto:*", "mailto:x" passes and "mailto:" does not.
    // The address's scheme was lowered but the pattern is taken as is, so patterns need lower-case
    // schemes.
    if (pattern == scheme + ":*") return text.size() > colon + 1;
    if (pattern == scheme + "://*") return parse_http_url(text).has_value();
    return false;
  });
}

}  // namespace shell::url_scope
