/*
 * Supplies the parts of the record mapping that need no template: the wording of type and value
 * errors, the reading of arbitrary JSON into a nlohmann value, the size check and the dumping of
 * documents. Errors found here are thrown as ReadError with the reader's current offset, so where
 * the reader stands at the throw decides the reported position. message_at() later joins the
 * message and the position into one string.
 */
#include "json/record.hpp"

namespace json {

std::string format_float(double d) {
  // Plain decimal digits, always with a decimal point: 8e3 reads back as `8000.0`.
  char buf[512];
  // Without a precision, to_chars gives the fewest digits that read back as the same double. The
  // longest results, about 309 digits before the point or some 325 after it, fit the buffer.
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  std::string s(buf, r.ptr);
  // Infinity and NaN have no point either, and the finite test keeps ".0" off them.
  if (std::isfinite(d) && s.find('.') == std::string::npos) s += ".0";
  return s;
}

static std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Without the cast, bytes of multi-byte characters could be negative where char is signed,
        // and would be escaped as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string describe(const Scalar& s) {
  switch (s.kind) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return s.boolean ? "boolean `true`" : "boolean `false`";
    case Kind::unsigned_int:
      return "integer `" + std::to_string(s.unsigned_value) + "`";
    case Kind::signed_int:
      return "integer `" + std::to_string(s.signed_value) + "`";
    case Kind::floating:
      return "floating point `" + format_float(s.float_value) + "`";
    case Kind::string:
      return "string " + quoted(s.text);
  }
  return "value";
}

static std::string invalid_type_message(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

// Lists and objects are reported where they begin, other values after they were read.
void invalid_type(Reader& r, std::string_view expected) {
  // peek() leaves the offset at the value's first byte, which is the position lists and objects
  // are reported with.
  const Next next = r.peek();
  if (next == Next::array) throw ReadError{invalid_type_message("sequence", expected), r.offset()};
  if (next == Next::object) throw ReadError{invalid_type_message("map", expected), r.offset()};
  // Reading the scalar can itself throw, so broken syntax such as "tru" is reported before any
  // type mismatch.
  const Scalar s = r.scalar();
  invalid_type(s, r, expected);
}

void invalid_type(const Scalar& s, const Reader& r, std::string_view expected) {
  throw ReadError{invalid_type_message(describe(s), expected), r.offset()};
}

// For a value of a fitting type but outside the range, such as 300 for a u8: "invalid value:
// integer `300`, expected u8".
void invalid_value(const Reader& r, std::string found, std::string_view expected) {
  throw ReadError{"invalid value: " + found + ", expected " + std::string(expected), r.offset()};
}

// Objects keep one entry per key, the last one read, in ascending key order.
static nlohmann::json read_any(Reader& r) {
  // Recurses once per nested container; the reader's depth limit ends the recursion by throwing.
  switch (r.peek()) {
    case Next::array: {
      nlohmann::json a = nlohmann::json::array();
      for (bool more = r.first_item(); more; more = r.next_item()) a.push_back(read_any(r));
      return a;
    }
    case Next::object: {
      nlohmann::json o = nlohmann::json::object();
      for (auto key = r.first_key(); key; key = r.next_key()) o[*key] = read_any(r);
      return o;
    }
    default:
      break;
  }
  Scalar s = r.scalar();
  switch (s.kind) {
    case Kind::null:
      return nullptr;
    case Kind::boolean:
      return s.boolean;
    case Kind::unsigned_int:
      return s.unsigned_value;
    case Kind::signed_int:
      return s.signed_value;
    case Kind::floating:
      return s.float_value;
    case Kind::string:
      return std::move(s.text);
  }
  return nullptr;
}

// The assignment happens after the whole value is read, so a failure leaves `out` as it was.
void Codec<nlohmann::json>::read(Reader& r, nlohmann::json& out) { out = read_any(r); }

std::expected<void, std::string> check_size(std::string_view text) {
  if (text.size() > UINT32_MAX)
    return std::unexpected("document too large" + position_suffix(text, 0));
  return {};
}

// `text` must be the one the reader was given, since the offset is counted from its start.
std::string message_at(std::string_view text, const ReadError& e) {
  return e.message + position_suffix(text, e.offset);
}

std::string dump_pretty(const Document& d) {
  // The replace handler writes U+FFFD for invalid UTF-8 in a string, where the default handler
  // would throw. Other non-ASCII text is written unescaped.
  return d.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string dump_compact(const Document& d) {
  // An indent of -1 puts everything on one line.
  return d.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::expected<nlohmann::json, std::string> parse_value(std::string_view text) {
  return read<nlohmann::json>(text);
}

}  // namespace json
