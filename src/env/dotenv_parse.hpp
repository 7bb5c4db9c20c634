#pragma once
// The .env file syntax: `KEY=value` lines, optionally prefixed by `export `; blank lines and
// lines starting with "#" are ignored; values may be single-quoted (literal) or double-quoted
// (with \n \t \r \" \\ \$ escapes); an unquoted value ends at a " #" comment and is trimmed.
// Parsing stops at the first line that does not fit; the lines before it still count.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace env::dotenv_parse {

struct Parsed {
  std::vector<std::pair<std::string, std::string>> entries;  // in file order
  std::optional<std::size_t> bad_line;                       // 1-based, where parsing stopped
};

Parsed parse(std::string_view text);

}  // namespace env::dotenv_parse
