/*
 * Walks JSON text with one cursor, pos_, and hands out scalars, list steps and object keys as the
 * caller asks for them. peek() skips blanks and classifies the next value by its first character;
 * the scalar and container calls build on it. A container raises depth_ when entered and lowers it
 * when its closing bracket is read, so the caller must step through each list or object until it
 * ends. Failures are thrown as ReadError with a count of consumed bytes, which position_suffix()
 * turns into a line and column.
 */
#include "json/reader.hpp"

#include <charconv>

namespace json {
namespace {

// 128 containers may be open at once; entering the 129th fails. This also bounds the call stack of
// code that recurses once per container, such as skip().
constexpr int kRecursionLimit = 128;

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string position_suffix(std::string_view text, std::uint32_t offset) {
  if (offset > text.size()) offset = static_cast<std::uint32_t>(text.size());
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// The narrowing cast keeps the offset only for texts up to UINT32_MAX bytes, which is why
// json::read() runs check_size() before it builds a Reader.
void Reader::fail_at(std::string message, std::size_t consumed) const {
  throw ReadError{std::move(message), static_cast<std::uint32_t>(consumed)};
}

// Failures about the next, not yet consumed character point at that character.
void Reader::fail_peek(std::string message) const {
  // At the end of the text there is no character to count, so the offset stays at pos_.
  fail_at(std::move(message), pos_ < text_.size() ? pos_ + 1 : pos_);
}

void Reader::skip_ws() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r')
      ++pos_;
    else
      break;
  }
}

// Consumes blanks only, so calling it again gives the same answer. The first character alone
// decides: "txt" is reported as a boolean here and fails later in ident().
Next Reader::peek() {
  skip_ws();
  if (at_end()) fail_at("EOF while parsing a value", pos_);
  const char c = current();
  switch (c) {
    case '{':
      return Next::object;
    case '[':
      return Next::array;
    case '"':
      return Next::string;
    case 't':
    case 'f':
      return Next::boolean;
    case 'n':
      return Next::null;
    default:
      if (c == '-' || (c >= '0' && c <= '9')) return Next::number;
      fail_peek("expected value");
  }
}

Scalar Reader::scalar() {
  Scalar s;
  switch (peek()) {
    case Next::string:
      // string_body() starts after the opening quote, so the quote is consumed here.
      ++pos_;
      s.kind = Kind::string;
      s.text = string_body();
      break;
    case Next::boolean:
      s.kind = Kind::boolean;
      // The letter must be looked at before ident() moves the cursor past it.
      s.boolean = current() == 't';
      ident(s.boolean ? "true" : "false");
      break;
    case Next::null:
      // The kind needs no setting, since a fresh Scalar is already null.
      ident("null");
      break;
    case Next::number:
      number(s);
      break;
    case Next::array:
    case Next::object:
      fail_peek("expected a value that holds no other");
  }
  return s;
}

std::string Reader::string() {
  if (peek() != Next::string) fail_peek("expected a string");
  ++pos_;
  return string_body();
}

// The cursor must stand on the opening bracket, as it does after peek(). The limit is tested
// before anything changes, so the failure points at that bracket.
void Reader::enter() {
  if (depth_ >= kRecursionLimit) fail_peek("recursion limit exceeded");
  ++depth_;
  ++pos_;
}

// At the list's or object's closing bracket: consumed, and the container left.
bool Reader::closed(char bracket) {
  // current() does no bounds check, so callers rule out the end of the text first.
  if (current() != bracket) return false;
  // Taken before the bracket is consumed: for "{}" it is 1. The record codec reports missing
  // fields at this offset.
  close_ = static_cast<std::uint32_t>(pos_);
  ++pos_;
  --depth_;
  return true;
}

bool Reader::first_item() {
  if (peek() != Next::array) fail_peek("expected a list");
  enter();
  skip_ws();
  if (at_end()) fail_at("EOF while parsing a list", pos_);
  return !closed(']');
}

bool Reader::next_item() {
  skip_ws();
  if (at_end()) fail_at("EOF while parsing a list", pos_);
  if (current() == ',') {
    ++pos_;
    skip_ws();
    // If the text ends after the comma, true is still returned, and reading the promised item then
    // reports the end of the text.
    if (!at_end() && current() == ']') fail_peek("trailing comma");
    return true;
  }
  if (closed(']')) return false;
  fail_peek("expected `,` or `]`");
}

std::optional<std::string> Reader::first_key() {
  if (peek() != Next::object) fail_peek("expected an object");
  enter();
  skip_ws();
  if (at_end()) fail_at("EOF while parsing an object", pos_);
  if (closed('}')) return std::nullopt;
  return key();
}

std::optional<std::string> Reader::next_key() {
  skip_ws();
  if (at_end()) fail_at("EOF while parsing an object", pos_);
  if (current() == ',') {
    ++pos_;
    skip_ws();
    if (!at_end() && current() == '}') fail_peek("trailing comma");
    // key() does its own check for the end of the text, so a text that stops after the comma fails
    // there.
    return key();
  }
  if (closed('}')) return std::nullopt;
  fail_peek("expected `,` or `}`");
}

std::string Reader::key() {
  skip_ws();
  if (at_end()) fail_at("EOF while parsing an object", pos_);
  if (current() != '"') fail_peek("key must be a string");
  ++pos_;
  std::string k = string_body();
  // Saved before the colon is looked for, so a duplicate key is reported right after its closing
  // quote: offset 10 for the second key in {"a":1,"a":2}. Keys nested in the member's value
  // overwrite it, so it has to be used before that value is read.
  key_end_ = static_cast<std::uint32_t>(pos_);
  skip_ws();
  if (at_end()) fail_at("EOF while parsing an object", pos_);
  if (current() != ':') fail_peek("expected `:`");
  ++pos_;
  return k;
}

// Goes through the same calls as a real read, so a skipped value still has its syntax, UTF-8 and
// nesting depth checked. Strings are decoded and then dropped.
void Reader::skip() {
  switch (peek()) {
    case Next::array:
      for (bool more = first_item(); more; more = next_item()) skip();
      break;
    case Next::object:
      for (auto key = first_key(); key; key = next_key()) skip();
      break;
    default:
      scalar();
  }
}

void Reader::finish() {
  skip_ws();
  if (!at_end()) fail_peek("trailing characters");
}

// Stops at the first character that differs: "trie" fails with offset 3, at the "i". What follows
// the word is left to the next call, so "truex" fails there and not here.
void Reader::ident(std::string_view word) {
  for (char w : word) {
    if (at_end()) fail_at("EOF while parsing a value", pos_);
    if (current() != w) fail_peek("expected ident");
    ++pos_;
  }
}

void Reader::number(Scalar& n) {
  // The grammar is scanned by hand first, because from_chars is laxer and would accept leading
  // zeros. Only the span from begin to pos_ is converted afterwards.
  const std::size_t begin = pos_;
  bool negative = false;
  if (current() == '-') {
    negative = true;
    ++pos_;
  }
  if (at_end()) fail_at("EOF while parsing a value", pos_);
  if (current() == '0') {
    ++pos_;
    // A leading zero must stand alone: "0" and "0.5" pass, "01" fails at the "1".
    if (!at_end() && current() >= '0' && current() <= '9') fail_peek("invalid number");
  } else if (current() >= '1' && current() <= '9') {
    while (!at_end() && current() >= '0' && current() <= '9') ++pos_;
  } else {
    fail_peek("invalid number");
  }
  bool is_float = false;
  if (!at_end() && current() == '.') {
    is_float = true;
    ++pos_;
    if (at_end()) fail_at("EOF while parsing a value", pos_);
    if (!(current() >= '0' && current() <= '9')) fail_peek("invalid number");
    while (!at_end() && current() >= '0' && current() <= '9') ++pos_;
  }
  if (!at_end() && (current() == 'e' || current() == 'E')) {
    is_float = true;
    ++pos_;
    if (!at_end() && (current() == '+' || current() == '-')) ++pos_;
    if (at_end()) fail_at("EOF while parsing a value", pos_);
    if (!(current() >= '0' && current() <= '9')) fail_peek("invalid number");
    while (!at_end() && current() >= '0' && current() <= '9') ++pos_;
  }
  const char* first = text_.data() + begin;
  const char* last = text_.data() + pos_;
  // The sign picks the kind: 5 is unsigned_int and -5 is signed_int. If the conversion overflows,
  // as for 18446744073709551616, control falls through to the double below.
  if (!is_float) {
    if (negative) {
      std::int64_t v = 0;
      if (std::from_chars(first, last, v).ec == std::errc{}) {
        n.kind = Kind::signed_int;
        n.signed_value = v;
        return;
      }
    } else {
      std::uint64_t v = 0;
      if (std::from_chars(first, last, v).ec == std::errc{}) {
        n.kind = Kind::unsigned_int;
        n.unsigned_value = v;
        return;
      }
    }
  }
  // Integers beyond 64 bits are read as floating point numbers, like fractions.
  double d = 0;
  auto r = std::from_chars(first, last, d);
  // A number such as 1e400 fits the grammar but no double, so it is refused instead of becoming
  // infinity.
  if (r.ec == std::errc::result_out_of_range) fail_at("number out of range", pos_);
  n.kind = Kind::floating;
  n.float_value = d;
}

// Reads exactly four hex digits of either case, high digit first: "00e9" gives 0xE9. The cursor
// moves before the digit is checked, so the offset of a failure includes the bad character.
std::uint32_t Reader::hex4() {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    if (at_end()) fail_at("EOF while parsing a string", pos_);
    const char c = current();
    ++pos_;
    v <<= 4;
    if (c >= '0' && c <= '9')
      v |= static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      v |= static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      v |= static_cast<std::uint32_t>(c - 'A' + 10);
    else
      fail_at("invalid escape", pos_);
  }
  return v;
}

// Length of a valid UTF-8 sequence starting at pos_, or 0.
std::size_t Reader::utf8_length() const {
  // The bytes are compared as unsigned, since plain char may be signed and bytes from 0x80 up
  // would then be negative.
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(text_[pos_ + i]); };
  const std::size_t left = text_.size() - pos_;
  const unsigned char c = b(0);
  auto cont = [&](std::size_t i) { return i < left && (b(i) & 0xC0) == 0x80; };
  // Lead bytes C0 and C1 could only encode ASCII in overlong form, so the range starts at C2; they
  // and stray continuation bytes end in the final return of 0.
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    // After E0, a second byte below A0 would be an overlong form; after ED, one above 9F would
    // encode a surrogate.
    if (c == 0xE0 && b(1) < 0xA0) return 0;
    if (c == 0xED && b(1) > 0x9F) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    // After F0, a second byte below 90 is overlong; after F4, one above 8F would pass U+10FFFF.
    if (c == 0xF0 && b(1) < 0x90) return 0;
    if (c == 0xF4 && b(1) > 0x8F) return 0;
    return 4;
  }
  return 0;
}

// Begins after the opening quote and consumes the closing one. Each pass copies a run of plain
// ASCII in one go, then handles the single thing that stopped it: the quote, a control character,
// a multi-byte sequence or an escape.
std::string Reader::string_body() {
  std::string out;
  while (true) {
    std::size_t run = pos_;
    while (run < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[run]);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++run;
    }
    out.append(text_.data() + pos_, run - pos_);
    pos_ = run;
    if (at_end()) fail_at("EOF while parsing a string", pos_);
    const unsigned char c = static_cast<unsigned char>(current());
    if (c == '"') {
      ++pos_;
      return out;
    }
    if (c < 0x20) fail_peek("control character (\\u0000-\\u001F) found while parsing a string");
    if (c >= 0x80) {
      const std::size_t len = utf8_length();
      if (len == 0) fail_peek("invalid unicode code point");
      out.append(text_.data() + pos_, len);
      pos_ += len;
      continue;
    }
    ++pos_;  // backslash
    if (at_end()) fail_at("EOF while parsing a string", pos_);
    const char e = current();
    ++pos_;
    switch (e) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        std::uint32_t cp = hex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF) fail_at("lone leading surrogate in hex escape", pos_);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          // Both characters of the second escape must be present before they are read, as a high
          // surrogate means nothing alone.
          if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u')
            fail_at("unexpected end of hex escape", pos_);
          pos_ += 2;
          const std::uint32_t low = hex4();
          if (low < 0xDC00 || low > 0xDFFF) fail_at("lone leading surrogate in hex escape", pos_);
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, cp);
        break;
      }
      default:
        fail_at("invalid escape", pos_);
    }
  }
}

}  // namespace json
