/*
 * Reads a URL in the order a URL parser does: the text is cleaned, the scheme checked, query and
 * fragment cut, backslashes turned into slashes, the host checked, and the path split and
 * resolved. The path is percent-decoded last, so an encoded "?" or "#" stays part of a file name.
 * Nothing here looks at the disk, so the path returned need not exist.
 */
#include "app/file_url.hpp"

#include <string>
#include <vector>

#include "infra/text.hpp"

namespace app::file_url {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

using infra::text::ascii_lower;
using infra::text::equals_ascii_ci;

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" becomes its byte; a "%" without two hex digits stays as it is.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The bound keeps both digits inside the text: a final "%4" is copied as it is, while "%41"
    // gives 4 * 16 + 1 = 65, "A".
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hex_value(s[i + 1]);
      int lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

bool is_single_dot(std::string_view seg) { return seg == "." || equals_ascii_ci(seg, "%2e"); }

// Lower-casing first lets "%2E" match too; a spelling missed here would be kept as a name and
// decode to ".." in the result.
bool is_double_dot(std::string_view seg) {
  const std::string s = ascii_lower(seg);
  return s == ".." || s == ".%2e" || s == "%2e." || s == "%2e%2e";
}

// What a URL parser does to the text before reading it: outer spaces and controls go, and so do
// tabs and line breaks anywhere.
std::string cleaned(std::string_view url) {
  std::size_t begin = 0;
  std::size_t end = url.size();
  while (begin < end && static_cast<unsigned char>(url[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(url[end - 1]) <= 0x20) --end;
  std::string out;
  for (char c : url.substr(begin, end - begin))
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

}  // namespace

std::optional<std::filesystem::path> to_local_path(std::string_view raw) {
  const std::string url = cleaned(raw);

  const std::size_t colon = url.find(':');
  // "/a:b" fails here on its first character; "C:\dir" passes with the scheme "C" and is turned
  // down by the comparison with "file" below.
  if (colon == std::string::npos || colon == 0 || !is_alpha(url[0])) return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = url[i];
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  if (!equals_ascii_ci(std::string_view(url).substr(0, colon), "file")) return std::nullopt;

  std::string rest = url.substr(colon + 1);
  rest = rest.substr(0, rest.find_first_of("?#"));
  for (char& c : rest)
    if (c == '\\') c = '/';

  // `path` and the segments below are views into `rest`, so `rest` must not change from here on.
  std::string_view path = rest;
  if (path.starts_with("//")) {
    const std::size_t slash = path.find('/', 2);
    const std::string_view host =
        path.substr(2, slash == std::string_view::npos ? path.npos : slash - 2);
    if (!host.empty() && !equals_ascii_ci(percent_decode(host), "localhost")) return std::nullopt;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash);
  }
  if (path.starts_with('/')) path.remove_prefix(1);

  // Segments after the leading slash; "." and ".." are resolved before decoding, as in a URL.
  std::vector<std::string_view> segments;
  bool trailing_slash = false;
  std::size_t start = 0;
  // For "a/b/../c" the list grows to a, b, loses b and gains c, which gives "/a/c". A ".." with
  // nothing left to remove stays at the root.
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view seg = path.substr(start, slash == path.npos ? path.npos : slash - start);
    const bool last = slash == path.npos;
    if (is_double_dot(seg)) {
      if (!segments.empty()) segments.pop_back();
      // A path ending in a dot segment names a folder: "/a/b/.." becomes "/a/", not "/a".
      trailing_slash = last;
    } else if (is_single_dot(seg)) {
      trailing_slash = last;
    } else {
      segments.push_back(seg);
      trailing_slash = false;
    }
    if (last) break;
    start = slash + 1;
  }

  std::string local;
  for (std::string_view seg : segments) local += "/" + percent_decode(seg);
  if (trailing_slash || local.empty()) local += "/";
  return std::filesystem::path(local);
}

}  // namespace app::file_url
