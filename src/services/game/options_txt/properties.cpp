#include "services/game/options_txt/properties.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "infra/file_text.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/text.hpp"
#include "infra/utf8.hpp"

namespace services::game::options_txt {

namespace fs = std::filesystem;
using infra::text::trim;

// "a\r\n\nb" gives "a", an empty line and "b". A carriage return at the very end of the text, with
// no line feed after it, stays in its line.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Only the first "=" separates, so "a = b=c" has the value "b=c" for the key "a". Escapes in the
// value are left as they stand.
std::optional<std::string> parse_properties_value(std::string_view line, std::string_view key) {
  const std::string_view trimmed = trim(line);
  if (trimmed.empty() || trimmed.front() == '#' || trimmed.front() == '!') return std::nullopt;
  const auto eq = trimmed.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  if (trim(trimmed.substr(0, eq)) != key) return std::nullopt;
  return std::string(trim(trimmed.substr(eq + 1)));
}

namespace {

std::string escape_properties_value(std::string_view value) {
  std::string out;
  for (char32_t c : infra::utf8::code_points(value)) {
    if (c == U'\\') {
      out += "\\\\";
    } else if (c == U'\t') {
      out += "\\t";
    } else if (c == U'\n') {
      out += "\\n";
    } else if (c == U'\r') {
      out += "\\r";
    } else if (c > 0x7F) {
      auto unit = [&](unsigned u) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u%04x", u);
        out += buf;
      };
      if (c > 0xFFFF) {
        const unsigned v = static_cast<unsigned>(c) - 0x10000;
        unit(0xD800 + (v >> 10));
        unit(0xDC00 + (v & 0x3FF));
      } else {
        unit(static_cast<unsigned>(c));
      }
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// Up to four characters as a hexadecimal number with an optional "+"; none otherwise.
std::optional<std::uint32_t> parse_hex(std::u32string_view digits) {
  std::string ascii;
  for (char32_t c : digits) {
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  std::string_view v = ascii;
  if (v.starts_with('+')) v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  std::uint32_t out = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out, 16);
  // The number must use up all the characters: "12g4" is refused, not read as 0x12.
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return out;
}

// The number of a backslash-u escape whose letter u is at `at`: up to four characters are
// taken, and `at` moves to the last of them.
std::optional<std::uint32_t> escaped_unit(const std::u32string& chars, std::size_t& at) {
  // With nothing after the u, zero characters are taken and the result is none. The position moves
  // on even when the digits are bad, so the caller drops them together with the escape.
  const std::size_t take = std::min<std::size_t>(4, chars.size() - (at + 1));
  const auto code = parse_hex(std::u32string_view(chars).substr(at + 1, take));
  at += take;
  return code;
}

}  // namespace

// The key is written without escaping, so it must be plain text. When the key stands on several
// lines, each of them gets the new value, so no old one survives. Lines are joined with plain line
// feeds, which turns CRLF text into LF text.
std::string upsert_properties_key(std::string_view text, std::string_view key,
                                  std::string_view value) {
  const std::string line = std::string(key) + "=" + escape_properties_value(value);
  std::vector<std::string> lines = split_lines(text);
  bool replaced = false;
  for (std::string& l : lines) {
    if (parse_properties_value(l, key)) {
      l = line;
      replaced = true;
    }
  }
  if (!replaced) lines.push_back(line);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.push_back('\n');
    out += lines[i];
  }
  // A last line that is empty already left a line feed at the end, so "a=1\n\n" comes back with
  // just one.
  if (out.empty() || !out.ends_with('\n')) out.push_back('\n');
  return out;
}

std::string unescape_properties_value(std::string_view value) {
  const std::u32string chars = infra::utf8::code_points(value);
  std::string out;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    // A backslash with nothing after it is kept as a character.
    if (c != U'\\' || i + 1 == chars.size()) {
      infra::utf8::append(out, c);
      continue;
    }
    const char32_t next = chars[++i];
    if (next == U'n') {
      out.push_back('\n');
    } else if (next == U'r') {
      out.push_back('\r');
    } else if (next == U't') {
      out.push_back('\t');
    } else if (next == U'u') {
      auto code = escaped_unit(chars, i);
      // A character past U+FFFF is written as two escaped halves, as Java keeps it; the pair is
      // one character again. A half without its partner stays dropped.
      if (code && *code >= 0xD800 && *code <= 0xDBFF && i + 2 < chars.size() &&
          chars[i + 1] == U'\\' && chars[i + 2] == U'u') {
        std::size_t after = i + 2;
        const auto low = escaped_unit(chars, after);
        if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
          // The reverse of the split when writing: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200
          // = 0x1F600.
          code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
          // The position moves past the second escape only when the two form a pair; otherwise the
          // loop reads that escape again on its own.
          i = after;
        }
      }
      // A malformed number or a lone half adds nothing to the output, which keeps the result valid
      // UTF-8.
      if (code && *code <= 0x10FFFF && !(*code >= 0xD800 && *code <= 0xDFFF))
        infra::utf8::append(out, static_cast<char32_t>(*code));
    } else {
      infra::utf8::append(out, next);
    }
  }
  return out;
}

std::optional<std::string> normalize_shader_pack_name(std::string_view raw) {
  const std::string_view name = trim(raw);
  // "off" is matched in any case, "(internal)" only as spelled here.
  if (name.empty() || infra::text::equals_ascii_ci(name, "off") || name == "(internal)")
    return std::nullopt;
  return std::string(name);
}

std::expected<std::optional<std::string>, std::string> read_properties_file(const fs::path& path) {
  std::error_code ec;
  // The error code overload keeps this from throwing; a path whose state cannot be read also
  // counts as having no file.
  if (!fs::is_regular_file(path, ec)) return std::optional<std::string>{};
  auto text = infra::file_text::read_text(path, infra::file_text::File::game_settings);
  if (!text) return std::unexpected("Не удалось прочитать " + path.string() + ": " + text.error());
  return std::optional<std::string>(std::move(*text));
}

std::expected<void, std::string> write_whole_file(const fs::path& path, std::string_view text,
                                                  std::string_view write_failure) {
  // A bare file name has an empty parent, and there is no folder to create for it. A parent that
  // already exists is no error.
  if (path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec)
      return std::unexpected("Не удалось создать папку " + path.parent_path().string() + ": " +
                             ec.message());
  }
  if (auto written = infra::fs_atomic::write_replacing(path, text); !written)
    return std::unexpected(std::string(write_failure) + written.error());
  return {};
}

std::expected<void, std::string> write_text_file(const fs::path& path, std::string_view text) {
  return write_whole_file(path, text, "Не удалось записать " + path.string() + ": ");
}

}  // namespace services::game::options_txt
