/*
 * Decides whether an installer URL lies under one of the configured repositories, and rewrites
 * mirror URLs to the official one. A URL passes when it starts with a repository prefix and the
 * path after it is plain; the rewriting itself does no checking.
 */
#include "services/game/install/forge_installer_source.hpp"

#include <array>

#include "infra/endpoints.hpp"

namespace services::game::install {
namespace {

// Characters outside this list, such as "%", "?", "#", ":" and the backslash, make the whole path
// fail.
bool plain_path_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '+' || c == '-' || c == '/';
}

// No query, fragment, escape or dot segment that could lead a request out of the repository.
bool plain_path(std::string_view path) {
  if (path.empty()) return false;
  for (const char c : path)
    if (!plain_path_char(c)) return false;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
    // A trailing slash is caught here: "a/" leaves nothing after its first segment, and the loop
    // would otherwise end and accept it.
    if (path.empty()) return false;
  }
  return true;
}

}  // namespace

std::expected<void, std::string> check_installer_url(std::string_view url) {
  const std::array<std::string, 3> prefixes{infra::endpoints::forge_mirror_maven(),
                                            infra::endpoints::forge_official_maven(),
                                            infra::endpoints::neoforge_maven()};
  for (const std::string& prefix : prefixes) {
    // The character after the prefix must be a slash, so a prefix ending in "maven" does not match
    // a URL that goes on as "maven-other/x.jar".
    if (url.size() <= prefix.size() || !url.starts_with(prefix) || url[prefix.size()] != '/')
      continue;
    if (plain_path(url.substr(prefix.size() + 1))) return {};
  }
  return std::unexpected(
      "Forge installer можно скачивать только из репозиториев Forge и NeoForge: " +
      std::string(url));
}

std::string official_installer_url(std::string_view url) {
  return replace_all(url, infra::endpoints::forge_mirror_maven(),
                     infra::endpoints::forge_official_maven());
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  // An empty pattern would be found at position 0 forever without using up any text.
  if (from.empty()) return std::string(text);
  std::string out;
  for (;;) {
    const auto at = text.find(from);
    if (at == std::string_view::npos) break;
    out.append(text.substr(0, at)).append(to);
    // The search goes on behind the match and never enters inserted text, so replacing "a" with
    // "aa" in "aba" ends with "aabaa".
    text.remove_prefix(at + from.size());
  }
  out.append(text);
  return out;
}

}  // namespace services::game::install
