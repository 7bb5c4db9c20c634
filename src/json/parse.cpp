/*
 * Recursive descent parser that turns a JSON text into a tree of Node values. value() looks at the
 * first character and hands over to the method for that kind, and arrays and objects call value()
 * again for their contents. All methods share the cursor pos_, each leaving it just after what it
 * consumed. Errors are thrown as Failure from any depth and turned into a ParseFailure in
 * parse_node. Offsets count bytes consumed, the same measure that position_suffix converts to a
 * line and column.
 */
#include "json/parse.hpp"

#include <charconv>
#include <cstring>

namespace json {

// A linear scan. The pointer leads into `members` and is valid only while that vector is
// unchanged.
const Node* Node::find(std::string_view key) const {
  for (const auto& [k, v] : members)
    if (k == key) return &v;
  return nullptr;
}

std::string position_suffix(std::string_view text, std::uint32_t offset) {
  // An offset past the end is clamped, so the loop cannot read beyond the text.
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

namespace {

// Bounds the recursion and so the stack use. The outermost container is opened at depth 0, so 128
// nested brackets pass and the 129th fails.
constexpr int kRecursionLimit = 128;

// Thrown inside the parser only; parse_node catches it.
struct Failure {
  std::string message;
  std::uint32_t offset;
};

// Keeps a view, so the text must outlive the parser. The cursor is not reset, so one Parser reads
// one document.
class Parser {
 public:
  explicit Parser(std::string_view t) : text_(t) {}

  Node document() {
    Node root = value(0);
    skip_ws();
    // Only whitespace may follow the root value: "1 2" fails here with offset 3.
    if (pos_ < text_.size()) fail_peek("trailing characters");
    return root;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;

  [[noreturn]] void fail_at(std::string msg, std::size_t consumed) {
    // The cast loses nothing because parse_node refuses texts longer than 32 bits can count.
    throw Failure{std::move(msg), static_cast<std::uint32_t>(consumed)};
  }
  // Failures about the next, not yet consumed character point at that character.
  [[noreturn]] void fail_peek(std::string msg) {
    // The offending character is counted as consumed: in "[x" the offset is 2, which
    // position_suffix shows as column 2. At the end of the text there is no such character, so the
    // offset stays at the length.
    fail_at(std::move(msg), pos_ < text_.size() ? pos_ + 1 : pos_);
  }

  void skip_ws() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r')
        ++pos_;
      else
        break;
    }
  }

  bool at_end() const { return pos_ >= text_.size(); }
  // Has no bounds check; callers test at_end() first or already know that a character is there.
  char peek() const { return text_[pos_]; }

  Node value(int depth) {
    skip_ws();
    if (at_end()) fail_at("EOF while parsing a value", pos_);
    Node n;
    // Taken after the whitespace is skipped, so `start` lies directly before the value's first
    // character.
    n.start = static_cast<std::uint32_t>(pos_);
    char c = peek();
    switch (c) {
      case '{':
        if (depth >= kRecursionLimit) fail_peek("recursion limit exceeded");
        object(n, depth + 1);
        break;
      case '[':
        if (depth >= kRecursionLimit) fail_peek("recursion limit exceeded");
        array(n, depth + 1);
        break;
      case '"':
        n.kind = Kind::string;
        // string_body expects the cursor behind the opening quote.
        ++pos_;
        n.text = string_body();
        break;
      case 't':
        ident("true");
        n.kind = Kind::boolean;
        n.boolean = true;
        break;
      case 'f':
        ident("false");
        n.kind = Kind::boolean;
        break;
      case 'n':
        ident("null");
        n.kind = Kind::null;
        break;
      default:
        if (c == '-' || (c >= '0' && c <= '9'))
          number(n);
        else
          fail_peek("expected value");
    }
    n.end = static_cast<std::uint32_t>(pos_);
    return n;
  }

  // Does not look at what follows the word: "truex" passes here, and the x is refused by whoever
  // reads on.
  void ident(std::string_view word) {
    for (char w : word) {
      if (at_end()) fail_at("EOF while parsing a value", pos_);
      if (peek() != w) fail_peek("expected ident");
      ++pos_;
    }
  }

  // Walks the JSON number grammar first and converts afterwards, so from_chars only sees text
  // already known to be well formed. The grammar also decides the kind: a point or an exponent
  // makes it floating, a minus sign signed, anything else unsigned.
  void number(Node& n) {
    std::size_t begin = pos_;
    bool negative = false;
    if (peek() == '-') {
      negative = true;
      ++pos_;
    }
    if (at_end()) fail_at("EOF while parsing a value", pos_);
    if (peek() == '0') {
      ++pos_;
      // A leading zero must stand alone: "01" fails, while "0", "0.5" and "0e1" go on.
      if (!at_end() && peek() >= '0' && peek() <= '9') fail_peek("invalid number");
    } else if (peek() >= '1' && peek() <= '9') {
      while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
    } else {
      fail_peek("invalid number");
    }
    bool is_float = false;
    if (!at_end() && peek() == '.') {
      is_float = true;
      ++pos_;
      if (at_end()) fail_at("EOF while parsing a value", pos_);
      // At least one digit must follow the point, so "1.x" is refused.
      if (!(peek() >= '0' && peek() <= '9')) fail_peek("invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      is_float = true;
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
      if (at_end()) fail_at("EOF while parsing a value", pos_);
      if (!(peek() >= '0' && peek() <= '9')) fail_peek("invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
    }
    const char* first = text_.data() + begin;
    const char* last = text_.data() + pos_;
    if (!is_float) {
      if (negative) {
        std::int64_t v = 0;
        // "-0" ends up here as the signed integer 0 and loses its sign. A value below the 64-bit
        // range fails to convert and falls through to the double.
        if (std::from_chars(first, last, v).ec == std::errc{}) {
          n.kind = Kind::signed_int;
          n.signed_value = v;
          return;
        }
      } else {
        std::uint64_t v = 0;
        // 18446744073709551615 still fits; one more overflows and is read as a double below.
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
    // A number such as 1e400 has no finite double and is an error rather than infinity.
    if (r.ec == std::errc::result_out_of_range) fail_at("number out of range", pos_);
    n.kind = Kind::floating;
    n.float_value = d;
  }

  // Writes one code point as one to four bytes, six bits in each byte after the first. U+20AC
  // becomes E2 82 AC. Surrogates do not get here, since string_body joins or refuses them.
  static void append_utf8(std::string& out, std::uint32_t cp) {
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

  std::uint32_t hex4() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) fail_at("EOF while parsing a string", pos_);
      char c = peek();
      // The digit is consumed before it is judged, so the offset of an "invalid escape" includes
      // it.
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
  std::size_t utf8_length() const {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(text_[pos_ + i]); };
    std::size_t left = text_.size() - pos_;
    unsigned char c = b(0);
    // Tests the bounds before reading, so a sequence cut off by the end of the text counts as
    // invalid.
    auto cont = [&](std::size_t i) { return i < left && (b(i) & 0xC0) == 0x80; };
    // Leads C0 and C1 are left out because they could only encode ASCII in two bytes; 80 to BF
    // cannot start a sequence.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
      if (!cont(1) || !cont(2)) return 0;
      // Below A0 the code point would fit in two bytes, an overlong form.
      if (c == 0xE0 && b(1) < 0xA0) return 0;
      // Above 9F lie the surrogates U+D800 to U+DFFF, which UTF-8 does not allow.
      if (c == 0xED && b(1) > 0x9F) return 0;
      return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
      if (!cont(1) || !cont(2) || !cont(3)) return 0;
      // Below 90 the code point would fit in three bytes.
      if (c == 0xF0 && b(1) < 0x90) return 0;
      // Above 8F the code point would exceed U+10FFFF.
      if (c == 0xF4 && b(1) > 0x8F) return 0;
      return 4;
    }
    return 0;
  }

  // Reads from behind the opening quote to just past the closing one and returns the decoded text;
  // used for both keys and string values.
  std::string string_body() {
    std::string out;
    while (true) {
      // Plain ASCII is gathered into a run and appended at once; the loop stops at a quote, a
      // backslash, a control character or a non-ASCII byte, each handled below.
      std::size_t run = pos_;
      while (run < text_.size()) {
        unsigned char c = static_cast<unsigned char>(text_[run]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++run;
      }
      out.append(text_.data() + pos_, run - pos_);
      pos_ = run;
      if (at_end()) fail_at("EOF while parsing a string", pos_);
      unsigned char c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c < 0x20) fail_peek("control character (\\u0000-\\u001F) found while parsing a string");
      if (c >= 0x80) {
        std::size_t len = utf8_length();
        if (len == 0) fail_peek("invalid unicode code point");
        out.append(text_.data() + pos_, len);
        pos_ += len;
        continue;
      }
      ++pos_;  // backslash
      if (at_end()) fail_at("EOF while parsing a string", pos_);
      char e = peek();
      ++pos_;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t cp = hex4();
          // A low surrogate is only valid as the second half of a pair, so it cannot come first.
          if (cp >= 0xDC00 && cp <= 0xDFFF) fail_at("lone leading surrogate in hex escape", pos_);
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u')
              fail_at("unexpected end of hex escape", pos_);
            pos_ += 2;
            std::uint32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) fail_at("lone leading surrogate in hex escape", pos_);
            // Each half carries ten bits above 0x10000: D83D and DE00 give 0x10000 + 0xF400 +
            // 0x200 = 0x1F600.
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

  // `depth` is already the level of the items, since value() added one, so it is passed on
  // unchanged.
  void array(Node& n, int depth) {
    n.kind = Kind::array;
    ++pos_;
    skip_ws();
    if (at_end()) fail_at("EOF while parsing a list", pos_);
    if (peek() == ']') {
      // Recorded before the bracket is consumed: for "[ ]" `close` is 2 and `end` becomes 3.
      n.close = static_cast<std::uint32_t>(pos_);
      ++pos_;
      return;
    }
    while (true) {
      n.items.push_back(value(depth));
      skip_ws();
      if (at_end()) fail_at("EOF while parsing a list", pos_);
      char c = peek();
      if (c == ',') {
        ++pos_;
        skip_ws();
        // Without this test "[1,]" would be reported by value() as "expected value". If the text
        // ends after the comma, value() reports the end.
        if (!at_end() && peek() == ']') fail_peek("trailing comma");
        continue;
      }
      if (c == ']') {
        n.close = static_cast<std::uint32_t>(pos_);
        ++pos_;
        return;
      }
      fail_peek("expected `,` or `]`");
    }
  }

  void object(Node& n, int depth) {
    n.kind = Kind::object;
    ++pos_;
    skip_ws();
    if (at_end()) fail_at("EOF while parsing an object", pos_);
    if (peek() == '}') {
      n.close = static_cast<std::uint32_t>(pos_);
      ++pos_;
      return;
    }
    while (true) {
      skip_ws();
      if (at_end()) fail_at("EOF while parsing an object", pos_);
      if (peek() != '"') fail_peek("key must be a string");
      ++pos_;
      std::string key = string_body();
      // Pushed once per member and in the same order, so key_ends[i] belongs to members[i]. A
      // failure in the value discards the whole tree, so the two lengths never differ in a result.
      n.key_ends.push_back(static_cast<std::uint32_t>(pos_));
      skip_ws();
      if (at_end()) fail_at("EOF while parsing an object", pos_);
      if (peek() != ':') fail_peek("expected `:`");
      ++pos_;
      Node v = value(depth);
      // Appended without looking for an equal key, which is how repeats survive.
      n.members.emplace_back(std::move(key), std::move(v));
      skip_ws();
      if (at_end()) fail_at("EOF while parsing an object", pos_);
      char c = peek();
      if (c == ',') {
        ++pos_;
        skip_ws();
        // Catches "{\"a\":1,}" before the next round would complain that a key must be a string.
        if (!at_end() && peek() == '}') fail_peek("trailing comma");
        continue;
      }
      if (c == '}') {
        n.close = static_cast<std::uint32_t>(pos_);
        ++pos_;
        return;
      }
      fail_peek("expected `,` or `}`");
    }
  }
};

}  // namespace

std::expected<Node, ParseFailure> parse_node(std::string_view text) {
  // Node and ParseFailure hold 32-bit offsets, so a longer text is refused before parsing.
  if (text.size() > UINT32_MAX) return std::unexpected(ParseFailure{"document too large", 0});
  try {
    Parser p(text);
    return p.document();
  } catch (Failure& f) {
    // Only the parser's own Failure is turned into a result; other exceptions, such as
    // std::bad_alloc, pass on to the caller.
    return std::unexpected(ParseFailure{std::move(f.message), f.offset});
  }
}

}  // namespace json
