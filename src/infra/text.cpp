/*
 * Turns raw bytes from outside into text fit for messages, beside small trimming, case and
 * replacement helpers. The longest path is excerpt's: the body is made valid UTF-8, plain_text
 * drops the markup, the result is masked, and only then is it cut by characters. plain_text walks
 * the bytes once and asks markup_end at each "<" and reference_at at each "&" how far to jump;
 * when they find nothing, that byte stays as ordinary text. The functions here share no state.
 */
#include "infra/text.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "infra/utf8.hpp"
#include "platform/diagnostics.hpp"
#include "platform/file_read.hpp"

namespace infra::text {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool has_word_at(std::string_view text, std::size_t at, std::string_view word) {
  return at + word.size() <= text.size() && equals_ascii_ci(text.substr(at, word.size()), word);
}

// Jumps from one "<" to the next, so it can only find words that begin with "<", such as
// "</script".
std::size_t find_ci(std::string_view text, std::string_view word, std::size_t from) {
  for (std::size_t at = text.find('<', from); at != std::string_view::npos;
       at = text.find('<', at + 1))
    if (has_word_at(text, at, word)) return at;
  return std::string_view::npos;
}

// The end of the markup that starts with the "<" at `at`, or npos when it starts none: a
// comment, a tag or declaration, or a script or style element with what it holds.
std::size_t markup_end(std::string_view text, std::size_t at) {
  // Tested before the general tag, because a ">" inside a comment does not end it. A comment that
  // is never closed takes the rest of the text.
  if (has_word_at(text, at, "<!--")) {
    const auto end = text.find("-->", at + 4);
    return end == std::string_view::npos ? text.size() : end + 3;
  }
  const char next = at + 1 < text.size() ? text[at + 1] : '\0';
  // A "<" that no tag can follow is text: in "a < b" the next byte is a blank, so the sign is
  // kept.
  if (!is_letter(next) && next != '/' && next != '!' && next != '?') return std::string_view::npos;
  const auto close = text.find('>', at + 1);
  if (close == std::string_view::npos) return std::string_view::npos;
  for (const std::string_view element : {"script", "style"}) {
    const std::size_t after = at + 1 + element.size();
    // The letter test keeps "<scripts>" from passing for "<script>". In "<style>" at 0 both
    // `after` and `close` are 6, so no byte past the name is looked at.
    if (!has_word_at(text, at + 1, element) || (after < close && is_letter(text[after]))) continue;
    // What the element holds is skipped up to its end tag: "<style>a</style>b" has the end tag at
    // 8 and its ">" at 15, so 16, the "b", is returned. Without an end tag the rest of the text
    // goes.
    const auto end = find_ci(text, std::string("</") + std::string(element), close + 1);
    const auto end_close = end == std::string_view::npos ? end : text.find('>', end);
    return end_close == std::string_view::npos ? text.size() : end_close + 1;
  }
  return close + 1;
}

// The text of the character reference that starts with the "&" at `at`, and its length.
std::optional<std::pair<std::string, std::size_t>> reference_at(std::string_view text,
                                                                std::size_t at) {
  const auto semicolon = text.find(';', at);
  // The distance limit leaves at most nine bytes for the name, enough for "#x10FFFF", and keeps a
  // stray "&" from pairing with a distant semicolon.
  if (semicolon == std::string_view::npos || semicolon - at > 10) return std::nullopt;
  const std::string_view name = text.substr(at + 1, semicolon - at - 1);
  const std::size_t length = semicolon - at + 1;
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> named = {
      {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}}};
  for (const auto& [key, value] : named)
    if (name == key) return std::pair{std::string(value), length};
  if (!name.starts_with('#') || name.size() < 2) return std::nullopt;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  std::uint32_t code = 0;
  for (const char c : name.substr(hex ? 2 : 1)) {
    const int digit = c >= '0' && c <= '9'                        ? c - '0'
                      : hex && lower(c) >= 'a' && lower(c) <= 'f' ? lower(c) - 'a' + 10
                                                                  : -1;
    // The range test runs before each multiplication, so `code` cannot wrap around however many
    // digits follow.
    if (digit < 0 || code > 0x10FFFF) return std::nullopt;
    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  // Zero also covers "&#x;", which has no digits. Surrogates are no characters and have no UTF-8
  // form, so such a reference stays as it was written.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  std::string out;
  utf8::append(out, static_cast<char32_t>(code));
  return std::pair{std::move(out), length};
}

bool is_blank_byte(unsigned char c) { return c <= 0x20 || c == 0x7F; }

// The text without markup, every run of blanks and control characters one blank.
std::string plain_text(std::string_view text) {
  // A blank is only noted when met and written before the next piece, if something is already
  // there. That joins runs and leaves none at either end: " a <br> b " becomes "a b".
  std::string out;
  bool blank_owed = false;
  auto put = [&](std::string_view piece) {
    if (blank_owed && !out.empty()) out += ' ';
    blank_owed = false;
    out += piece;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (is_blank_byte(c)) {
      blank_owed = true;
      ++i;
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) <= 0xA0) {
      blank_owed = true;  // a C1 control or a no-break space
      i += 2;
    } else if (const auto end = c == '<' ? markup_end(text, i) : std::string_view::npos;
               end != std::string_view::npos) {
      // Markup counts as a blank, so the words of "one<br>two" do not run together.
      blank_owed = true;
      i = end;
    } else if (const auto reference = c == '&' ? reference_at(text, i) : std::nullopt) {
      if (reference->first == " ")
        blank_owed = true;
      else
        put(reference->first);
      // Steps over the whole reference, so what it stood for is not read again: "&lt;b&gt;" stays
      // as the text "<b>" and is not dropped as a tag.
      i += reference->second;
    } else {
      put(text.substr(i, 1));
      ++i;
    }
  }
  return out;
}

}  // namespace

// The result is a view into the caller's bytes and lives no longer than they do.
std::string_view trim(std::string_view text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t begin = 0;
  while (begin < length) {
    std::int32_t next = begin;
    UChar32 c;
    U8_NEXT(s, next, length, c);
    // ICU gives a negative `c` for an ill-formed sequence, which ends the trimming. `begin` moves
    // only past a character known to be white space.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  std::int32_t end = length;
  while (end > begin) {
    std::int32_t prev = end;
    UChar32 c;
    // Reading back stops at `begin`. For a text of white space alone, `begin` has reached the end,
    // this loop does not run and the result is empty.
    U8_PREV(s, begin, prev, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = prev;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

std::string unicode_lower(std::string_view text) {
  icu::UnicodeString wide = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  std::string out;
  // The root locale keeps the result independent of the user's language; under Turkish rules "I"
  // would not become "i". The length in bytes may change.
  wide.toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return lower(x) == lower(y); });
}

// `from` must not be empty: an empty one is found at every position, so the loop would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string clean_label(std::string_view text, std::size_t max_bytes) {
  std::string out;
  for (const char32_t cp : utf8::code_points(text)) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) continue;
    std::string piece;
    utf8::append(piece, cp);
    // Stops at the first character that does not fit instead of trying shorter ones after it. With
    // a bound of 3, "aéé" takes 1 and 2 bytes and ends as "aé".
    if (out.size() + piece.size() > max_bytes) break;
    out += piece;
  }
  return out;
}

std::string excerpt(std::string_view body, std::size_t max_chars) {
  // Masked after the markup is gone, so that the mask itself is not taken for a tag.
  const std::string text = platform::diagnostics::masked(plain_text(utf8::to_lossy(body)));
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool starts_char = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // Continuation bytes are not counted, so the cut falls between characters. The test holds at
    // the start of the first character too many: with a bound of 3, "abc" is returned whole and
    // "abcd" becomes "abc…".
    if (starts_char && chars++ == max_chars) {
      std::string cut = text.substr(0, i);
      if (cut.ends_with(' ')) cut.pop_back();
      return cut + "…";
    }
  }
  return text;
}

std::string size_text(std::uint64_t bytes) { return platform::file_read::size_text(bytes); }

}  // namespace infra::text
