/*
 * Splits the text of a .env file into lines and turns each assignment into a key and value pair.
 * `parse` cuts the lines and drops blank ones and comments; `parse_assignment` reads the key, then
 * picks one of three value readers by the value's first character. A reader that cannot accept its
 * value returns nothing, and that empty result travels up to `parse`, which notes the line number
 * and stops. The work is done on views into the caller's text, and only keys and values are copied
 * out.
 */
#include "env/dotenv_parse.hpp"

namespace env::dotenv_parse {
namespace {

bool is_blank_char(char c) { return c == ' ' || c == '\t'; }

bool is_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

void skip_blanks(std::string_view& s) {
  while (!s.empty() && is_blank_char(s.front())) s.remove_prefix(1);
}

// After a closing quote only blanks and a comment may follow.
bool only_comment_left(std::string_view rest) {
  skip_blanks(rest);
  return rest.empty() || rest.front() == '#';
}

// `s` begins with the opening quote, so the search starts at 1. A backslash means nothing here:
// the next quote ends the value, and `''` gives an empty string.
std::optional<std::string> single_quoted(std::string_view s) {
  auto end = s.find('\'', 1);
  if (end == std::string_view::npos || !only_comment_left(s.substr(end + 1))) return std::nullopt;
  return std::string(s.substr(1, end - 1));
}

std::optional<std::string> double_quoted(std::string_view s) {
  std::string out;
  for (std::size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      if (!only_comment_left(s.substr(i + 1))) return std::nullopt;
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // Steps onto the escaped character. A backslash that ends the line has nothing to escape, so
    // the line is refused.
    if (++i == s.size()) return std::nullopt;
    switch (s[i]) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '"':
      case '\\':
      case '$':
      case '\'':
        out += s[i];
        break;
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;  // no closing quote on this line
}

std::string unquoted(std::string_view s) {
  std::size_t end = s.size();
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A "#" opens a comment only at the start or after a blank: `a#b` stays whole, while `a #b`
    // gives `a`.
    if (s[i] == '#' && (i == 0 || is_blank_char(s[i - 1]))) {
      end = i;
      break;
    }
  }
  s = s.substr(0, end);
  while (!s.empty() && is_blank_char(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// One non-blank, non-comment line; none when it does not parse.
std::optional<std::pair<std::string, std::string>> parse_assignment(std::string_view line) {
  // The blank after the word is required, so `export=1` and `exported=1` are still read as
  // ordinary keys. The size check keeps `line[6]` within the view.
  if (line.starts_with("export") && line.size() > 6 && is_blank_char(line[6])) {
    line.remove_prefix(6);
    skip_blanks(line);
  }
  std::size_t k = 0;
  while (k < line.size() && is_key_char(line[k])) ++k;
  if (k == 0) return std::nullopt;
  std::string key(line.substr(0, k));
  line.remove_prefix(k);
  skip_blanks(line);
  if (line.empty() || line.front() != '=') return std::nullopt;
  line.remove_prefix(1);
  skip_blanks(line);

  std::optional<std::string> value;
  if (!line.empty() && line.front() == '\'')
    value = single_quoted(line);
  else if (!line.empty() && line.front() == '"')
    value = double_quoted(line);
  else
    value = unquoted(line);
  if (!value) return std::nullopt;
  return std::pair{std::move(key), std::move(*value)};
}

}  // namespace

Parsed parse(std::string_view text) {
  Parsed parsed;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // The last line may have no newline. Adding 1 to npos would wrap to 0 and the loop would never
    // end, so the whole rest is removed instead.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    // In a CRLF file the "\r" is not a blank: left in place, it would join an unquoted value or
    // make the text after a closing quote fail.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    skip_blanks(line);
    if (line.empty() || line.front() == '#') continue;
    auto entry = parse_assignment(line);
    if (!entry) {
      parsed.bad_line = number;
      break;
    }
    parsed.entries.push_back(std::move(*entry));
  }
  return parsed;
}

}  // namespace env::dotenv_parse
