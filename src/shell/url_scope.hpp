#pragma once
// Whether an address the page names lies inside a scope. URLs are parsed first and compared
// part by part (scheme, host, port, path), so user-info or an odd port cannot smuggle another
// host past a pattern.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::url_scope {

struct ParsedUrl {
  std::string scheme;       // lower case
  std::string host;         // lower case
  std::optional<int> port;  // as written; none for the scheme's default
  std::string path;         // starts with "/"
};

// An absolute http or https URL without user-info; none for anything else.
std::optional<ParsedUrl> parse_http_url(std::string_view url);

// `path` against a glob where "**" matches anything and "*" anything but "/".
bool glob_match(std::string_view pattern, std::string_view path);

// `url` against patterns of the form "scheme://host[:port|:*]/path-glob".
bool http_allowed(std::string_view url, const std::vector<std::string>& patterns);

// `url` against scheme patterns "scheme:*" and "scheme://*": mail and telephone addresses need
// something after the colon, web addresses must parse with a host.
bool opener_allowed(std::string_view url, const std::vector<std::string>& patterns);

}  // namespace shell::url_scope
